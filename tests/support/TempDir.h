#pragma once
// A fresh temporary folder per test, removed with everything in it afterwards.
#include <string>

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder with its trailing separator.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Reads and writes whole files as bytes.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

// Runs a function in a child process without root's rights (uid/gid 65534), so that file
// permissions count even when the tests run as root. Returns the child's exit status.
int runUnprivileged(int (*body)(void*), void* argument);

// Makes a file immutable (as chattr +i does) for as long as this object lives: nobody, root
// included, may then write, replace or remove it. held() is false where the file system or
// the process's rights do not allow it.
class Immutable {
public:
    explicit Immutable(std::string path);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool held() const { return held_; }

private:
    std::string path_;
    bool held_ = false;
};

}  // namespace testing_support
