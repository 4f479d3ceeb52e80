#include "common/RunHistory.h"

#include "platform/AsciiText.h"
#include "platform/DurableFile.h"
#include "platform/FileStatus.h"
#include "platform/LocalTime.h"
#include "platform/SystemLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace common {

namespace {

// Closes the descriptor however the function leaves.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void cannotWrite(const std::string& path, int error) {
    throw std::runtime_error("Cannot write the run history \"" + path + "\": " + platform::systemErrorText(error));
}

std::string field(const char* key, const std::string& value) {
    return std::string(key) + "=" + platform::escapeControlCharacters(value);
}

void writeAll(int fd, const std::string& text, off_t at, const std::string& path) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + written, text.size() - written, at + static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) cannotWrite(path, n < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(n);
    }
}

std::string readAll(int fd) {
    std::string text;
    char buffer[64 * 1024];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

// Keeps the newest entries that fit in half the bound. The tail is written over the start
// of the file before the file is cut, so that a crash in between repeats entries but loses
// none of those kept.
void trim(int fd, const std::string& path) {
    const std::string text = readAll(fd);
    if (text.size() <= kRunHistoryBound) return;
    std::size_t from = text.size() - kRunHistoryBound / 2;
    from = text.find('\n', from);
    const std::string kept = from == std::string::npos ? std::string() : text.substr(from + 1);
    writeAll(fd, kept, 0, path);
    if (::ftruncate(fd, static_cast<off_t>(kept.size())) != 0) cannotWrite(path, errno);
}

}  // namespace

std::string runHistoryPathFor(const std::string& settingsPath) {
    return platform::canonicalPath(settingsPath) + ".history";
}

std::string formatRunRecord(const RunRecord& record) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", record.seconds);
    return field("start", record.start) + "\t" + field("mode", record.mode) + "\t" + field("outcome", record.outcome) +
           "\t" + field("status", std::to_string(record.exitStatus)) + "\t" + field("seconds", seconds) + "\t" +
           field("line", record.line);
}

bool parseRunRecord(const std::string& text, RunRecord& record) {
    RunRecord parsed;
    bool haveStart = false, haveStatus = false;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\t', at);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(at, end - at);
        const std::size_t equals = piece.find('=');
        if (equals != std::string::npos) {
            const std::string key = piece.substr(0, equals);
            const std::string value = piece.substr(equals + 1);
            if (key == "start") {
                parsed.start = value;
                haveStart = true;
            } else if (key == "mode") {
                parsed.mode = value;
            } else if (key == "outcome") {
                parsed.outcome = value;
            } else if (key == "status") {
                haveStatus =
                    std::from_chars(value.data(), value.data() + value.size(), parsed.exitStatus).ec == std::errc();
            } else if (key == "seconds") {
                parsed.seconds = std::strtod(value.c_str(), nullptr);
            } else if (key == "line") {
                parsed.line = value;
            }
        }
        at = end + 1;
    }
    if (!haveStart || !haveStatus) return false;
    record = std::move(parsed);
    return true;
}

void appendRunRecord(const std::string& historyPath, const RunRecord& record) {
    Descriptor file(::open(historyPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, platform::kNewFileMode));
    if (file.get() < 0) cannotWrite(historyPath, errno);
    // Runs of both programs, windows and commands, may end at the same moment; the lock
    // orders them. (Not O_APPEND: Linux would append the trimmed tail too.)
    while (::flock(file.get(), LOCK_EX) != 0) {
        if (errno != EINTR) cannotWrite(historyPath, errno);
    }
    std::string line = formatRunRecord(record) + "\n";
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) cannotWrite(historyPath, errno);
    // A line torn by a crash is ended first, so that this entry reads on its own.
    char last = '\n';
    if (status.st_size > 0 && ::pread(file.get(), &last, 1, status.st_size - 1) == 1 && last != '\n') {
        line.insert(line.begin(), '\n');
    }
    writeAll(file.get(), line, status.st_size, historyPath);
    if (static_cast<std::size_t>(status.st_size) + line.size() > kRunHistoryBound) trim(file.get(), historyPath);
}

std::string localTimeText(const platform::LocalDateTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

void recordRefusedStart(const std::string& settingsPath, const char* program, RunMode mode, RunOutcome outcome,
                        const std::string& line) {
    try {
        appendRunRecord(runHistoryPathFor(settingsPath), {localTimeText(platform::localNow()), runModeWord(mode),
                                                          outcomeName(outcome), exitStatusFor(outcome), 0.0, line});
    } catch (const std::exception& e) {
        platform::logLine(program, platform::LogLevel::Notice, e.what());
    }
}

std::vector<RunRecord> readRunHistory(const std::string& historyPath, std::size_t last) {
    std::vector<RunRecord> records;
    Descriptor file(::open(historyPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return records;
    const std::string text = readAll(file.get());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        RunRecord record;
        if (parseRunRecord(text.substr(at, end - at), record)) records.push_back(std::move(record));
        at = end + 1;
    }
    if (last > 0 && records.size() > last) records.erase(records.begin(), records.end() - static_cast<long>(last));
    return records;
}

}  // namespace common
