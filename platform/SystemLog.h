#pragma once
// What a program that may run where nobody sits (a scheduler, a server without a display)
// has to say: one line to standard error and the same line to the system log (syslog, which
// journald keeps), so that an administrator can read it the next morning.
#include <string>

namespace platform {

enum class LogLevel { Information, Notice, Error };

// program names the sender ("Clockferry"); the text is one line (line breaks in it become
// " / ").
void logLine(const std::string& program, LogLevel level, const std::string& text);

}  // namespace platform
