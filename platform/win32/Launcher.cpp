#include "platform/Launcher.h"

#include "platform/win32/WideText.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

namespace platform {

namespace {

// A program receives one command line and splits it itself; every program built with the
// usual C runtime splits it by the same rules (those of CommandLineToArgvW). Each argument
// is quoted by those rules, so that the program gets exactly the strings given: blanks and
// quotes inside, backslashes before a quote and at the end doubled.
std::wstring quotedArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    for (auto at = argument.begin();; ++at) {
        std::size_t backslashes = 0;
        while (at != argument.end() && *at == L'\\') {
            ++at;
            ++backslashes;
        }
        if (at == argument.end()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*at == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(*at);
    }
    quoted.push_back(L'"');
    return quoted;
}

// The program's own name is read up to the next quote with no escapes; a Windows path holds
// no quote, so plain quotes keep its blanks.
std::wstring commandLine(const std::wstring& program, const std::vector<std::string>& arguments) {
    std::wstring line = L"\"" + program + L"\"";
    for (const auto& argument : arguments) line += L" " + quotedArgument(wideFromCodePage(argument));
    return line;
}

// Windows runs a .bat or .cmd file through the command interpreter, which reads the whole
// command line again by rules of its own: a clock file path holding "&" would run a second
// command. Such a program is not started at all.
bool isCommandScript(const std::string& program) {
    std::string name = program.substr(std::min(program.size(), program.find_last_of("\\/") + 1));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    for (const char* suffix : {".bat", ".cmd"}) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, suffix) == 0) return true;
    }
    return false;
}

constexpr const char* kCommandScriptRefused =
    "a batch file (.bat, .cmd) is not started: the command interpreter would read its arguments as commands";

// The program shares this one's standard input, output and error, and nothing else: handles
// this process opened (a lock file, the clock file) must not stay open in a program that may
// outlive it. Only copies of the three standard handles are made inheritable, and the list
// given to CreateProcessW names them alone.
class StandardHandlesOnly {
public:
    StandardHandlesOnly() {
        const std::array<DWORD, 3> which{STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        for (std::size_t i = 0; i < which.size(); ++i) {
            const HANDLE handle = GetStdHandle(which[i]);
            HANDLE copy = nullptr;
            if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                                DUPLICATE_SAME_ACCESS)) {
                copies_[i] = copy;
                listed_.push_back(copy);
            }
        }
        if (listed_.empty()) return;
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_ = std::make_unique<unsigned char[]>(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.get());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            buffer_.reset();
            return;
        }
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, listed_.data(),
                                       listed_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list);
            buffer_.reset();
            return;
        }
        list_ = list;
    }
    ~StandardHandlesOnly() {
        if (list_) DeleteProcThreadAttributeList(list_);
        for (const HANDLE copy : copies_) {
            if (copy) CloseHandle(copy);
        }
    }
    StandardHandlesOnly(const StandardHandlesOnly&) = delete;
    StandardHandlesOnly& operator=(const StandardHandlesOnly&) = delete;

    // Fills the start-up information; whether handles are to be inherited at all.
    bool prepare(STARTUPINFOEXW& startup) const {
        startup.StartupInfo.cb = sizeof startup;
        if (!list_) return false;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = copies_[0];
        startup.StartupInfo.hStdOutput = copies_[1];
        startup.StartupInfo.hStdError = copies_[2];
        startup.lpAttributeList = list_;
        return true;
    }

private:
    std::array<HANDLE, 3> copies_{};
    std::vector<HANDLE> listed_;
    std::unique_ptr<unsigned char[]> buffer_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Starts the program; the system's error code when it could not be started.
DWORD start(const std::string& program, const std::vector<std::string>& arguments, PROCESS_INFORMATION& process) {
    if (program.empty()) return ERROR_FILE_NOT_FOUND;
    const std::wstring path = wideFromCodePage(program);
    std::wstring line = commandLine(path, arguments);
    const StandardHandlesOnly handles;
    STARTUPINFOEXW startup{};
    const bool inherit = handles.prepare(startup);
    // A process group of its own: a Ctrl+C typed for this program does not reach the one
    // it started (Windows' counterpart of a session of its own).
    DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
    if (inherit) flags |= EXTENDED_STARTUPINFO_PRESENT;
    // The program is named by its path alone (no search, no extension added), and the
    // command line only carries the arguments to it.
    if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, inherit ? TRUE : FALSE, flags, nullptr, nullptr,
                        &startup.StartupInfo, &process)) {
        return GetLastError();
    }
    return ERROR_SUCCESS;
}

}  // namespace

void startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    if (isCommandScript(program)) return;
    PROCESS_INFORMATION process{};
    if (start(program, arguments, process) != ERROR_SUCCESS) return;
    // Windows keeps no ended process waiting to be reaped: closing the handles is all.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

ProgramEnd runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::function<bool()>& keepWaiting) {
    ProgramEnd end;
    if (isCommandScript(program)) {
        end.cause = kCommandScriptRefused;
        return end;
    }
    PROCESS_INFORMATION process{};
    if (const DWORD error = start(program, arguments, process); error != ERROR_SUCCESS) {
        end.cause = systemErrorText(error);
        // Some of Windows' texts name the file as "%1", which only its own dialogs fill in.
        if (const auto insert = end.cause.find("%1"); insert != std::string::npos)
            end.cause.replace(insert, 2, "the file");
        return end;
    }
    CloseHandle(process.hThread);
    for (;;) {
        const DWORD waited = WaitForSingleObject(process.hProcess, 0);
        DWORD exitCode = 0;
        if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &exitCode)) {
            // Windows has no signals: a program ended from outside (TerminateProcess) or by
            // an exception leaves an exit code like any other, which is reported as it is.
            end.kind = ProgramEnd::Kind::Exited;
            end.exitStatus = static_cast<int>(exitCode);
            CloseHandle(process.hProcess);
            return end;
        }
        if (waited != WAIT_TIMEOUT || !keepWaiting()) {
            end.kind = ProgramEnd::Kind::StillRunning;
            end.processId = static_cast<long>(process.dwProcessId);
            CloseHandle(process.hProcess);
            return end;
        }
        WaitForSingleObject(process.hProcess, 20);
    }
}

}  // namespace platform
