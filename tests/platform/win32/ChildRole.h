#pragma once
// The test program started again as a child process with one role to play (print its
// arguments, hold a lock, wait for Ctrl+Break), for the tests that need a second process on a
// system without fork. The role is named by an environment variable set only around the
// start of the child; a test file declares what each role does with playRole, which runs
// before main in the child and ends it with the role's exit code.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace testing_support {

inline constexpr const char* kChildRoleVariable = "CLOCKFERRY_TEST_CHILD_ROLE";

// Sets the role for the children started while this lives: "<name>:<argument>".
class ChildRole {
public:
    ChildRole(const std::string& name, const std::string& argument) {
        SetEnvironmentVariableA(kChildRoleVariable, (name + ":" + argument).c_str());
    }
    ~ChildRole() { SetEnvironmentVariableA(kChildRoleVariable, nullptr); }
    ChildRole(const ChildRole&) = delete;
    ChildRole& operator=(const ChildRole&) = delete;
};

// In a child started with that role name, runs body with the role's argument and exits with
// what it returns; elsewhere does nothing. For a namespace-scope initializer.
inline bool playRole(const char* name, int (*body)(const std::string& argument)) {
    const char* role = std::getenv(kChildRoleVariable);
    if (role == nullptr) return false;
    const std::string text = role;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || text.compare(0, colon, name) != 0) return false;
    std::exit(body(text.substr(colon + 1)));
}

// The running test program's own path.
inline std::string thisProgram() {
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

}  // namespace testing_support
