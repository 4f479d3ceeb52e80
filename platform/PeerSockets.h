#pragma once
// The sockets a database client opened for one connection, found by comparing this
// process's sockets before and after the connection was made. A peer that stops answering
// (a frozen server) can leave the client blocked in a read that no cancel reaches; shutting
// those sockets down makes the read fail at once, so the call returns an error and the run
// unwinds as it does for any broken connection. Shutting down never closes a descriptor:
// nothing can be reused under the client, which closes its descriptors itself later.
//
//   const auto before = platform::openSockets();
//   connect(...);
//   platform::PeerSockets sockets = platform::PeerSockets::openedSince(before);
//   ...
//   sockets.shutDown(platform::openSockets());   // from another thread, when the peer is frozen
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A socket of this process: its descriptor and its inode, so that a descriptor closed and
// reused for another socket is never taken for the one that was seen.
struct SocketIdentity {
    int descriptor = -1;
    unsigned long long inode = 0;
    bool operator==(const SocketIdentity&) const = default;
};

// Every socket descriptor this process holds now.
std::vector<SocketIdentity> openSockets();

class PeerSockets {
public:
    PeerSockets() = default;
    // The sockets opened since before was taken, with the addresses they are connected to.
    static PeerSockets openedSince(const std::vector<SocketIdentity>& before);

    bool empty() const { return sockets_.empty(); }
    std::size_t size() const { return sockets_.size(); }

    // The bytes received so far on the TCP sockets among them: a count that grows while the
    // peer answers, also inside one long call. 0 when none is a TCP socket.
    std::uint64_t bytesReceived() const;

    // Shuts down, both ways, those still open as the same socket, and every socket opened
    // since `since` that is connected to one of their peers (what a client opens to send a
    // cancel to the same server, which a frozen server never answers either). Safe from
    // any thread; never throws.
    void shutDown(const std::vector<SocketIdentity>& since) const noexcept;

private:
    std::vector<SocketIdentity> sockets_;
    std::vector<std::string> peers_;  // the connected addresses, as bytes
};

}  // namespace platform
