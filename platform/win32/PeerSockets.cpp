#include "platform/PeerSockets.h"

namespace platform {

// Windows gives a process no list of its own sockets (nothing like /proc/self/fd), and a
// socket cannot be told by what its handle points to: the sockets a client opened cannot be
// found, and none are shut down. A call is cut short by the client's own cancel alone
// (SQLCancel, fb_cancel_operation), which the watch asks for first on every system; and "no
// answer" is told by the calling thread's work alone, as no byte counts can be had.
std::vector<SocketIdentity> openSockets() { return {}; }

PeerSockets PeerSockets::openedSince(const std::vector<SocketIdentity>& /*before*/) { return {}; }

std::uint64_t PeerSockets::bytesReceived() const { return 0; }

void PeerSockets::shutDown(const std::vector<SocketIdentity>& /*since*/) const noexcept {}

}  // namespace platform
