/*
 * Sends the process a signal when the named point is reached; the environment is read once, at the
 * first point reached.
 */
#include "platform/StopPoint.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

struct StopRequest {
    std::string point;
    int signal = SIGKILL;
};

StopRequest stopRequest() {
    StopRequest request;
    const char* text = std::getenv("CLOCKFERRY_STOP_AT");
    if (!text) return request;
    request.point = text;
    const std::size_t colon = request.point.find(':');
    // For "write:15" the colon is at 5: atoi reads 15 before erase cuts the name to "write". A
    // signal that reads as 0 does nothing.
    if (colon != std::string::npos) {
        request.signal = std::atoi(request.point.c_str() + colon + 1);
        request.point.erase(colon);
    }
    return request;
}

}  // namespace

void stopPoint(const char* name) noexcept {
    static const StopRequest request = stopRequest();
    if (!request.point.empty() && request.point == name && request.signal > 0) ::kill(::getpid(), request.signal);
}

}  // namespace platform
