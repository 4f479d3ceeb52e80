#include "platform/SystemLog.h"

#include "platform/AsciiText.h"
#include "platform/Terminal.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

// JOURNAL_STREAM is "<device>:<inode>", both in decimal.
bool parseStreamIdentity(const char* text, unsigned long long& device, unsigned long long& inode) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    device = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != ':' || end[1] < '0' || end[1] > '9') return false;
    inode = std::strtoull(end + 1, &end, 10);
    return errno == 0 && *end == '\0';
}

}  // namespace

bool standardErrorIsJournal() {
    unsigned long long device = 0, inode = 0;
    if (!parseStreamIdentity(std::getenv("JOURNAL_STREAM"), device, inode)) return false;
    struct stat status {};
    if (::fstat(STDERR_FILENO, &status) != 0) return false;
    return static_cast<unsigned long long>(status.st_dev) == device &&
           static_cast<unsigned long long>(status.st_ino) == inode;
}

void logLine(const std::string& program, LogLevel level, const std::string& text) {
    const std::string line = oneLine(text);
    if (standardErrorIsJournal()) {
        // The journal keeps the stream's lines with their priority: a syslog copy would show
        // every line twice.
        writeStandardErrorLine("<" + std::to_string(priorityOf(level)) + ">" + line);
        return;
    }
    // A progress bar on the terminal is cleared first, so that the line starts clean.
    writeStandardErrorLine(program + ": " + line);
    // The ident must outlive openlog: one per program for the life of the process.
    static const std::string ident = program;
    ::openlog(ident.c_str(), LOG_PID, LOG_USER);
    ::syslog(priorityOf(level), "%s", line.c_str());
}

}  // namespace platform
