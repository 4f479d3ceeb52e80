#pragma once
// Named points in the middle of work that must survive the process ending at any moment.
// Normally nothing happens at them. The environment variable CLOCKFERRY_STOP_AT can name one
// point, for the reliability tests and the torture script:
//   CLOCKFERRY_STOP_AT=<point>              the process kills itself there (SIGKILL: no
//                                           cleanup, as a power cut or kill -9 would);
//   CLOCKFERRY_STOP_AT=<point>:<signal>     the process sends itself that signal there (15 is
//                                           SIGTERM), as a scheduler's time limit would.
namespace platform {

void stopPoint(const char* name) noexcept;

}  // namespace platform
