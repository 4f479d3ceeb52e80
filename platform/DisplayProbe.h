#pragma once
// Whether a display can be reached before Qt tries it. Qt's X11 and Wayland platforms end the
// process with SIGABRT when the display their variables name does not answer (a stale
// DISPLAY left in a service's or an ssh session's environment), so the programs look first:
// a display that cannot be reached counts as none, and the program runs as it does without
// one (offscreen for an unattended run, a clear refusal for a window nobody could see).
//
// Only the way in is tried (the X server's or the Wayland compositor's socket accepting a
// connection); a display that accepts and then refuses this user is left to Qt.
namespace platform {

// True when the Wayland socket of WAYLAND_DISPLAY or the X server of DISPLAY accepts a
// connection. A platform chosen in QT_QPA_PLATFORM is not looked at: the caller trusts it.
bool displayReachable();

}  // namespace platform
