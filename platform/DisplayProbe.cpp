/*
 * Tries the sockets that the display variables name and reports whether one accepts a connection.
 * The Wayland and X11 checks turn their variables into a socket path or a host and port, and both
 * kinds of socket share one non-blocking connect with a bounded wait. X11 is tried only when
 * Wayland fails. A probe sends no data and closes its descriptor before returning.
 */
#include "platform/DisplayProbe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

// A remote X server that does not answer must not hold up a scheduled start for long.
constexpr int kConnectTimeoutMilliseconds = 1500;

std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Needs a non-blocking fd, or connect itself could wait past the timeout. Poll reports a failed
// attempt as ready too, so SO_ERROR decides.
bool connects(int fd, const sockaddr* address, socklen_t length) {
    if (::connect(fd, address, length) == 0) return true;
    if (errno != EINPROGRESS) return false;
    pollfd waiting{fd, POLLOUT, 0};
    if (::poll(&waiting, 1, kConnectTimeoutMilliseconds) != 1) return false;
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool unixSocketAccepts(const std::string& path) {
    sockaddr_un address{};
    // The path must leave room for the terminating zero, which the zeroed address supplies.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const bool accepted = connects(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    return accepted;
}

bool tcpPortAccepts(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool accepted = false;
    // The timeout applies to each address separately: two silent ones take up to 3000
    // milliseconds, besides the name lookup.
    for (const addrinfo* each = found; each && !accepted; each = each->ai_next) {
        const int fd = ::socket(each->ai_family, each->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, each->ai_protocol);
        if (fd < 0) continue;
        accepted = connects(fd, each->ai_addr, each->ai_addrlen);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return accepted;
}

bool waylandReachable() {
    const std::string name = environmentText("WAYLAND_DISPLAY");
    if (name.empty()) return false;
    if (name.front() == '/') return unixSocketAccepts(name);
    const std::string runtime = environmentText("XDG_RUNTIME_DIR");
    return !runtime.empty() && unixSocketAccepts(runtime + "/" + name);
}

// DISPLAY is "[host]:number[.screen]"; no host (or "unix") is the local socket.
bool x11Reachable() {
    const std::string display = environmentText("DISPLAY");
    // The last colon separates the number, so a host containing colons stays whole.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    char* end = nullptr;
    // Parsing stops at the screen's dot: "localhost:10.0" gives 10, hence port 6010. The upper
    // limit keeps ports within 7000.
    const long number = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str() || number < 0 || number > 1000) return false;
    if (host.empty() || host == "unix") {
        return unixSocketAccepts("/tmp/.X11-unix/X" + std::to_string(number));
    }
    return tcpPortAccepts(host, 6000 + static_cast<int>(number));
}

}  // namespace

bool displayReachable() { return waylandReachable() || x11Reachable(); }

}  // namespace platform
