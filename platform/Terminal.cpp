#include "platform/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <mutex>

namespace platform {

namespace {

constexpr int kDefaultColumns = 80;

std::mutex& standardErrorMutex() {
    static std::mutex mutex;
    return mutex;
}

// How many characters the status line holds now; 0 when none is shown. Guarded by the mutex.
std::size_t statusWidth = 0;

void writeAll(int descriptor, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
}

// Blanks rather than an escape sequence: every terminal understands them.
void clearLocked() {
    if (statusWidth == 0) return;
    writeAll(STDERR_FILENO, "\r" + std::string(statusWidth, ' ') + "\r");
    statusWidth = 0;
}

}  // namespace

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int standardErrorColumns() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
    return size.ws_col;
}

void drawStatusLine(const std::string& text) {
    if (!standardErrorIsTerminal()) return;
    const std::lock_guard lock(standardErrorMutex());
    std::string line = "\r" + text;
    // What a longer line drew before is blanked out.
    if (statusWidth > text.size()) line += std::string(statusWidth - text.size(), ' ') + "\r" + text;
    writeAll(STDERR_FILENO, line);
    statusWidth = text.empty() ? 0 : text.size();
}

void clearStatusLine() {
    const std::lock_guard lock(standardErrorMutex());
    clearLocked();
}

void writeStandardErrorLine(const std::string& text) {
    const std::lock_guard lock(standardErrorMutex());
    clearLocked();
    writeAll(STDERR_FILENO, text + "\n");
}

void withStatusLineCleared(const std::function<void()>& write) {
    const std::lock_guard lock(standardErrorMutex());
    clearLocked();
    write();
}

}  // namespace platform
