#pragma once
// What a program that may run where nobody sits (a scheduler, a server without a display)
// has to say, written once where an administrator reads it the next morning:
//   - under journald (a systemd service, whose standard error is the journal's stream):
//     standard error only, each line with its syslog priority in front ("<3>" error,
//     "<5>" notice, "<6>" information), which the journal takes as the line's priority;
//     the journal names the sender itself, so the program's name is not repeated;
//   - anywhere else: one line "Program: text" to standard error and the same text to the
//     system log (syslog).
// Standard error counts as the journal's only when JOURNAL_STREAM names its device and
// inode: a program started by a service that writes elsewhere (a file, a pipe) inherits the
// variable but not the stream.
#include <string>

namespace platform {

enum class LogLevel { Information, Notice, Error };

// program names the sender ("Clockferry"); the text is one line (line breaks in it become
// " / ", so that a journal line never loses its priority and no line reads as another's).
void logLine(const std::string& program, LogLevel level, const std::string& text);

// Whether standard error is the journal's stream, as JOURNAL_STREAM says and fstat(2) of
// standard error confirms. Asked anew at every line.
bool standardErrorIsJournal();

}  // namespace platform
