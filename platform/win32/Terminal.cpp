#include "platform/Terminal.h"

#include "platform/win32/WideText.h"

#include <windows.h>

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

HANDLE standardError() { return GetStdHandle(STD_ERROR_HANDLE); }

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// A console shows its own code page (the OEM one, unless changed), not the one the texts are
// in: what goes to a console is written as UTF-16, so that "é" shows as "é". A file or a
// pipe gets the bytes as they are, as on the other systems.
void writeAll(const std::string& bytes) {
    const HANDLE handle = standardError();
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    if (isConsole(handle)) {
        const std::wstring wide = wideFromCodePage(bytes);
        std::size_t written = 0;
        while (written < wide.size()) {
            DWORD n = 0;
            if (!WriteConsoleW(handle, wide.data() + written, static_cast<DWORD>(wide.size() - written), &n, nullptr) ||
                n == 0)
                break;
            written += n;
        }
        return;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(handle, bytes.data() + written, static_cast<DWORD>(bytes.size() - written), &n, nullptr) ||
            n == 0)
            break;
        written += n;
    }
}

// Blanks rather than an escape sequence: every console understands them, with or without
// virtual terminal processing.
void clearLocked() {
    if (statusWidth == 0) return;
    writeAll("\r" + std::string(statusWidth, ' ') + "\r");
    statusWidth = 0;
}

}  // namespace

bool standardErrorIsTerminal() { return isConsole(standardError()); }

int standardErrorColumns() {
    CONSOLE_SCREEN_BUFFER_INFO information{};
    if (!GetConsoleScreenBufferInfo(standardError(), &information)) return kDefaultColumns;
    const int columns = information.srWindow.Right - information.srWindow.Left + 1;
    return columns > 0 ? columns : kDefaultColumns;
}

void drawStatusLine(const std::string& text) {
    if (!standardErrorIsTerminal()) return;
    const std::lock_guard lock(standardErrorMutex());
    std::string line = "\r" + text;
    // What a longer line drew before is blanked out.
    if (statusWidth > text.size()) line += std::string(statusWidth - text.size(), ' ') + "\r" + text;
    writeAll(line);
    statusWidth = text.empty() ? 0 : text.size();
}

void clearStatusLine() {
    const std::lock_guard lock(standardErrorMutex());
    clearLocked();
}

void writeStandardErrorLine(const std::string& text) {
    const std::lock_guard lock(standardErrorMutex());
    clearLocked();
    writeAll(text + "\n");
}

void withStatusLineCleared(const std::function<void()>& write) {
    const std::lock_guard lock(standardErrorMutex());
    clearLocked();
    write();
}

}  // namespace platform
