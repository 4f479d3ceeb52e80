/*
 * Identifies the sockets a connection uses by comparing the process's open descriptors before and
 * after it was made, then counts the bytes they received or shuts them down. openSockets takes the
 * snapshots, and openedSince keeps what is new together with the peer addresses. shutDown uses
 * those addresses to find further sockets to the same server that were opened later. Sockets are
 * known by descriptor and inode together.
 */
#include "platform/PeerSockets.h"

#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace platform {

namespace {

bool isSocket(int descriptor, unsigned long long* inode) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
    *inode = static_cast<unsigned long long>(info.st_ino);
    return true;
}

// A descriptor number is reused after a close: if 7 was closed and now belongs to another socket,
// the inode differs and the stranger is left alone.
bool stillTheSame(const SocketIdentity& socket) {
    unsigned long long inode = 0;
    return isSocket(socket.descriptor, &inode) && inode == socket.inode;
}

// The address the socket is connected to, as bytes; empty when it is not connected.
std::string peerOf(int descriptor) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0 || length == 0) return {};
    // getpeername may report a length larger than the buffer when it cuts the address, so the copy
    // is bounded by the buffer.
    return std::string(reinterpret_cast<const char*>(&address), std::min<std::size_t>(length, sizeof address));
}

}  // namespace

std::vector<SocketIdentity> openSockets() {
    std::vector<SocketIdentity> sockets;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return sockets;
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        // This drops "." and "..", which are not numbers, and the descriptor opendir itself opened
        // for this listing.
        if (end == entry->d_name || *end != '\0' || descriptor == own) continue;
        unsigned long long inode = 0;
        if (isSocket(static_cast<int>(descriptor), &inode)) sockets.push_back({static_cast<int>(descriptor), inode});
    }
    ::closedir(folder);
    return sockets;
}

PeerSockets PeerSockets::openedSince(const std::vector<SocketIdentity>& before) {
    PeerSockets opened;
    for (const SocketIdentity& socket : openSockets()) {
        if (std::find(before.begin(), before.end(), socket) != before.end()) continue;
        opened.sockets_.push_back(socket);
        std::string peer = peerOf(socket.descriptor);
        // Only connected sockets add an address, so the empty text peerOf gives for an unconnected
        // one can never match in shutDown.
        if (!peer.empty()) opened.peers_.push_back(std::move(peer));
    }
    return opened;
}

std::uint64_t PeerSockets::bytesReceived() const {
    std::uint64_t total = 0;
    for (const SocketIdentity& socket : sockets_) {
        // The kernel's own struct: glibc's copy lacks the byte counts.
        tcp_info info{};
        socklen_t length = sizeof info;
        // A socket that is closed or not TCP fails here and adds nothing to the total.
        if (::getsockopt(socket.descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) continue;
        // The kernel sets length to what it filled in; an older one may stop short of this field.
        if (length >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) {
            total += info.tcpi_bytes_received;
        }
    }
    return total;
}

void PeerSockets::shutDown(const std::vector<SocketIdentity>& since) const noexcept {
    // A client that writes to a socket shut down here must get an error (EPIPE), not end the
    // process in the middle of its rollback: SIGPIPE is ignored unless someone handles it.
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
    for (const SocketIdentity& socket : sockets_) {
        if (stillTheSame(socket)) ::shutdown(socket.descriptor, SHUT_RDWR);
    }
    if (peers_.empty()) return;
    for (const SocketIdentity& socket : openSockets()) {
        // Sockets in since were open before the cancel began, so they are spared even when they
        // lead to the same server.
        if (std::find(since.begin(), since.end(), socket) != since.end()) continue;
        if (std::find(sockets_.begin(), sockets_.end(), socket) != sockets_.end()) continue;
        if (std::find(peers_.begin(), peers_.end(), peerOf(socket.descriptor)) != peers_.end()) {
            ::shutdown(socket.descriptor, SHUT_RDWR);
        }
    }
}

}  // namespace platform
