#pragma once
// HKEY_LOCAL_MACHINE on a system without a registry: a folder (HKLM_ROOT), one file per
// key, "A\B\C" being the file <root>/A/B/C.reg with one value a line:
//   "name"="text"            (\\ \" and \xHH escapes, so every byte but NUL survives)
//   "name"=dword:0000002a
// Full access to a key means this user may write its file and its folder; a key without
// it cannot be opened with full access, as on Windows.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder named by HKLM_ROOT, or the build's default when it is not set.
std::string hklmRoot();

enum class RegistryReadStatus { Ok, Missing, WrongType };

template <typename T>
struct RegistryValue {
    RegistryReadStatus status = RegistryReadStatus::Missing;
    T value{};
    bool ok() const { return status == RegistryReadStatus::Ok; }
};

class RegistryKey {
public:
    // Opens a key with full (read and write) access; with create, missing folders and the
    // key file are made. Empty when the key is missing (and not created) or may not be written.
    static std::optional<RegistryKey> open(const std::string& root, std::string_view keyPath, bool create);

    RegistryValue<std::string> readString(std::string_view name) const;
    RegistryValue<std::uint32_t> readInteger(std::string_view name) const;

    // Atomic writes; throw RegistryError naming the key file and the system's reason.
    void writeString(std::string_view name, std::string_view value);
    void writeInteger(std::string_view name, std::uint32_t value);

    const std::string& filePath() const { return file_; }

private:
    explicit RegistryKey(std::string file) : file_(std::move(file)) {}
    std::string file_;
};

}  // namespace platform
