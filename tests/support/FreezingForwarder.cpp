/*
 * Relays bytes between TCP clients and one server on a background thread, and can stop relaying
 * while the sockets stay open. The constructor opens a listener and a pipe, then starts the
 * thread, whose poll loop connects to the server for each accepted client and buffers what is read
 * from either side. Other threads steer the loop through atomics: a count of server bytes, a limit
 * on them and a frozen flag. The destructor writes to the pipe to end the loop.
 */
#include "tests/support/FreezingForwarder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace {

sockaddr_in loopbackAddress(const std::string& host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    return address;
}

// One client connection and its connection to the server, with what is read from either
// side and not yet written to the other.
struct Pair {
    int client = -1;
    int server = -1;
    std::string toServer;
    std::string toClient;
    bool closed = false;
};

}  // namespace

FreezingForwarder::FreezingForwarder(const std::string& serverHost, int serverPort)
    : serverHost_(serverHost), serverPort_(serverPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress("127.0.0.1", 0);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the kernel pick a free port; getsockname then writes the chosen one
    // back into address.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        throw std::runtime_error("the forwarder cannot listen");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because forward() uses the listener and the stop pipe at once.
    thread_ = std::thread([this] { forward(); });
}

FreezingForwarder::~FreezingForwarder() {
    const char byte = 1;
    // The byte makes the pipe readable and so wakes poll(). The descriptors are closed only after
    // the join, while no loop can still be using them.
    [[maybe_unused]] const ssize_t written = ::write(stopPipe_[1], &byte, 1);
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void FreezingForwarder::freezeAfterServerBytes(std::uint64_t bytes) {
    // The limit counts from what has already passed: with 1000 bytes read so far, a call with 500
    // sets it to 1500.
    serverLimit_ = serverBytes_ + bytes;
    if (bytes == 0) frozen_ = true;
}

void FreezingForwarder::forward() {
    std::vector<Pair> pairs;
    char buffer[16384];
    for (;;) {
        std::vector<pollfd> watched{{stopPipe_[0], POLLIN, 0}};
        // Frozen: nothing is read, written or accepted any more (the listener's backlog still
        // completes the handshake, as a hung server's kernel does).
        if (!frozen_) {
            watched.push_back({listener_, POLLIN, 0});
            for (const Pair& pair : pairs) {
                // A socket is polled for writing while bytes wait for it, otherwise for reading.
                // The client goes in before the server, an order the index arithmetic below relies
                // on.
                watched.push_back({pair.client, static_cast<short>(pair.toClient.empty() ? POLLIN : POLLOUT), 0});
                watched.push_back({pair.server, static_cast<short>(pair.toServer.empty() ? POLLIN : POLLOUT), 0});
            }
        }
        // The 100 ms timeout lets the loop notice a freeze set from another thread, which does not
        // wake poll().
        if (::poll(watched.data(), watched.size(), 100) < 0) continue;
        // Looked at before the frozen flag, so that a frozen forwarder can still be destroyed.
        if (watched[0].revents != 0) break;
        if (frozen_ || watched.size() < 2) continue;
        if (watched[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in address = loopbackAddress(serverHost_, serverPort_);
                if (server >= 0 &&
                    ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                    pairs.push_back({client, server, {}, {}, false});
                } else {
                    ::close(client);
                    if (server >= 0) ::close(server);
                }
            }
        }
        // Pair i has entries 2 + 2i and 3 + 2i, after the pipe and the listener. A pair accepted
        // in this pass was not polled yet: with one older pair watched has 4 entries, so i = 1
        // would need entry 5 and the loop ends.
        for (std::size_t i = 0; i < pairs.size() && 2 + 2 * i + 1 < watched.size(); ++i) {
            Pair& pair = pairs[i];
            const pollfd& client = watched[2 + 2 * i];
            const pollfd& server = watched[2 + 2 * i + 1];
            if (client.revents & POLLOUT) {
                const ssize_t n = ::send(pair.client, pair.toClient.data(), pair.toClient.size(), MSG_NOSIGNAL);
                // A send may take only part of the bytes; the rest waits for the next POLLOUT.
                if (n > 0) pair.toClient.erase(0, static_cast<std::size_t>(n));
                if (n < 0) pair.closed = true;
            } else if (client.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(pair.client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    pair.closed = true;
                else
                    pair.toServer.assign(buffer, static_cast<std::size_t>(n));
            }
            if (server.revents & POLLOUT) {
                const ssize_t n = ::send(pair.server, pair.toServer.data(), pair.toServer.size(), MSG_NOSIGNAL);
                if (n > 0) pair.toServer.erase(0, static_cast<std::size_t>(n));
                if (n < 0) pair.closed = true;
            } else if (server.revents & (POLLIN | POLLHUP | POLLERR)) {
                // Reads no further than the limit: at 60000 bytes of 65536 the room is 5536, less
                // than the buffer, so at most 5536 are asked for. The inner min keeps the unsigned
                // subtraction from wrapping.
                const std::uint64_t room = serverLimit_ - std::min<std::uint64_t>(serverLimit_, serverBytes_);
                const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(room, sizeof buffer));
                if (wanted == 0) {
                    frozen_ = true;
                    continue;
                }
                const ssize_t n = ::recv(pair.server, buffer, wanted, 0);
                if (n <= 0) {
                    pair.closed = true;
                } else {
                    pair.toClient.assign(buffer, static_cast<std::size_t>(n));
                    serverBytes_ += static_cast<std::uint64_t>(n);
                    if (serverBytes_ >= serverLimit_) frozen_ = true;
                }
            }
        }
        // The bytes up to the limit still reach the client before everything stops.
        if (frozen_) {
            for (Pair& pair : pairs) {
                if (!pair.toClient.empty()) {
                    [[maybe_unused]] const ssize_t n =
                        ::send(pair.client, pair.toClient.data(), pair.toClient.size(), MSG_NOSIGNAL);
                }
            }
        }
        // Closing waits until here so that the indexes of pairs and watched stay matched during
        // the loop above. Either side's end or error closes both sockets.
        for (Pair& pair : pairs) {
            if (!pair.closed) continue;
            ::close(pair.client);
            ::close(pair.server);
        }
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [](const Pair& pair) { return pair.closed; }),
                    pairs.end());
    }
    for (Pair& pair : pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
}

}  // namespace testing_support
