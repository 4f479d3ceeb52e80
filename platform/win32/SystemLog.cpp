#include "platform/SystemLog.h"

#include "platform/AsciiText.h"
#include "platform/Terminal.h"

namespace platform {

namespace {

// Line breaks become " / " and every other control byte "\xNN": one line, whatever the
// texts quoted in it hold.
std::string oneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            line += " / ";
        } else {
            line += escapeControlCharacters(std::string_view(&c, 1));
        }
    }
    return line;
}

}  // namespace

// Windows has no journal taking a service's standard error.
bool standardErrorIsJournal() { return false; }

// Standard error only. The event log would show a line written by ReportEventW as "the
// description cannot be found" unless a message file is registered for the source, which
// needs an installer and an administrator; a scheduled task's standard error goes where
// its command line sends it (a file beside the settings, as the README shows), which an
// administrator reads the same way.
void logLine(const std::string& program, LogLevel /*level*/, const std::string& text) {
    writeStandardErrorLine(program + ": " + oneLine(text));
}

}  // namespace platform
