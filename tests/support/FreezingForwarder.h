#pragma once
// A TCP forwarder on the loopback interface that passes a client's connections on to a
// server until it is told to freeze: from then on nothing passes either way and new
// connections are left unanswered, which is what a client sees of a server that has hung
// (a stopped process, a dead host behind a live switch). The shared loopback server itself
// is never frozen: only the connections that go through here.
//
//   testing_support::FreezingForwarder forwarder("127.0.0.1", 3407);
//   forwarder.freezeAfterServerBytes(64 * 1024);   // mid-fetch of a large result
//   connect to 127.0.0.1:forwarder.port() ...
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace testing_support {

class FreezingForwarder {
public:
    FreezingForwarder(const std::string& serverHost, int serverPort);
    // Closes every connection, which the client sees as a server gone.
    ~FreezingForwarder();
    FreezingForwarder(const FreezingForwarder&) = delete;
    FreezingForwarder& operator=(const FreezingForwarder&) = delete;

    int port() const { return port_; }

    // Freezes once this many more bytes have come from the server (0: at once). The bytes up
    // to the limit are passed on, so a result can stop in its middle.
    void freezeAfterServerBytes(std::uint64_t bytes);
    bool frozen() const { return frozen_; }
    std::uint64_t serverBytes() const { return serverBytes_; }

private:
    void forward();

    std::string serverHost_;
    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::atomic<std::uint64_t> serverBytes_{0};
    std::atomic<std::uint64_t> serverLimit_{UINT64_MAX};
    std::atomic<bool> frozen_{false};
    std::thread thread_;
};

}  // namespace testing_support
