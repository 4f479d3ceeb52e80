#include "platform/StopPoint.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

// As on the other systems: a point alone is a kill -9, "<point>:<number>" raises that
// signal, which platform/Termination takes as a request to end (2 as Ctrl+C, 15 as a
// scheduler's stop).
constexpr int kKill = 9;

struct StopRequest {
    std::string point;
    int signal = kKill;
};

StopRequest stopRequest() {
    StopRequest request;
    const char* text = std::getenv("CLOCKFERRY_STOP_AT");
    if (!text) return request;
    request.point = text;
    const std::size_t colon = request.point.find(':');
    if (colon != std::string::npos) {
        request.signal = std::atoi(request.point.c_str() + colon + 1);
        request.point.erase(colon);
    }
    return request;
}

}  // namespace

void stopPoint(const char* name) noexcept {
    static const StopRequest request = stopRequest();
    if (request.point.empty() || request.point != name || request.signal <= 0) return;
    // Ended at once with no cleanup, as a power cut or "taskkill /F" would; 137 is what a
    // shell reports for a kill -9.
    if (request.signal == kKill) TerminateProcess(GetCurrentProcess(), 128 + kKill);
    std::raise(request.signal);
}

}  // namespace platform
