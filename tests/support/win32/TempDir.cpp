#include "tests/support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testing_support {

namespace {

// No mkdtemp on Windows: a random name, made with create_directory, which fails rather than
// reuse a folder that is there already.
std::string freshFolder() {
    namespace fs = std::filesystem;
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "cf-test-" << std::hex << random() << '-' << counter++;
        const fs::path folder = base / name.str();
        std::error_code error;
        if (fs::create_directory(folder, error)) return folder.string();
    }
    throw std::runtime_error("cannot make a temporary folder");
}

}  // namespace

TempDir::TempDir() { path_ = freshFolder() + "\\"; }

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

// Windows has no set-uid child; the tests that need one are not built for it.
int runUnprivileged(int (*)(void*), void*) {
    throw std::logic_error("runUnprivileged: no unprivileged child process on Windows");
}

// No immutable flag either: held() says so, as the POSIX version does where the file system
// refuses it.
Immutable::Immutable(std::string path) : path_(std::move(path)) {}

Immutable::~Immutable() = default;

}  // namespace testing_support
