#include "platform/SystemLog.h"

#include "platform/AsciiText.h"
#include "platform/Terminal.h"

#include <syslog.h>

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

int priorityOf(LogLevel level) {
    switch (level) {
        case LogLevel::Information: return LOG_INFO;
        case LogLevel::Notice: return LOG_NOTICE;
        case LogLevel::Error: return LOG_ERR;
    }
    return LOG_INFO;
}

}  // namespace

void logLine(const std::string& program, LogLevel level, const std::string& text) {
    const std::string line = oneLine(text);
    // A progress bar on the terminal is cleared first, so that the line starts clean.
    writeStandardErrorLine(program + ": " + line);
    // The ident must outlive openlog: one per program for the life of the process.
    static const std::string ident = program;
    ::openlog(ident.c_str(), LOG_PID, LOG_USER);
    ::syslog(priorityOf(level), "%s", line.c_str());
}

}  // namespace platform
