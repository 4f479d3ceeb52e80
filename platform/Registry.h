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

// The folder named by HKLM_ROOT; else the one the installation's Folders.INI names beside
// the running program; else the build's default.
std::string hklmRoot();
// Where hklmRoot() took its folder from, in words: the environment variable, the
// installation's file (its path) or the build.
std::string hklmRootSource();

enum class RegistryReadStatus { Ok, Missing, WrongType };

template <typename T>
struct RegistryValue {
    RegistryReadStatus status = RegistryReadStatus::Missing;
    T value{};
    bool ok() const { return status == RegistryReadStatus::Ok; }
};

class RegistryKey {
public:
    // Opens a key with full (read and write) access; with create, missing folders (0755)
    // and the key file (0644) are made. Empty when the key is missing (and not created),
    // may not be written, or its path is not a plain "A\B\C" (no empty part, "." or "..").
    // Key names match without regard to ASCII case, as on Windows.
    static std::optional<RegistryKey> open(const std::string& root, std::string_view keyPath, bool create);
    // The same; when the key cannot be opened, whyNot names the file or folder that stood in
    // the way and the system's reason, for a caller that must tell the user.
    static std::optional<RegistryKey> open(const std::string& root, std::string_view keyPath, bool create,
                                           std::string& whyNot);

    // Each read takes the key file afresh. Missing when the value is not there, WrongType
    // when it is stored as the other type; RegistryError when the file cannot be read.
    RegistryValue<std::string> readString(std::string_view name) const;
    RegistryValue<std::uint32_t> readInteger(std::string_view name) const;
    // The line of the key file that names the value but cannot be read (RegistryKeyFile),
    // for a message that must say why a value written by hand is not found.
    std::optional<std::size_t> unreadableLineNaming(std::string_view name) const;

    // Atomic writes; throw RegistryError naming the key file and the system's reason.
    // Writing a value as the other type changes its type; a NUL byte ends a string value.
    void writeString(std::string_view name, std::string_view value);
    void writeInteger(std::string_view name, std::uint32_t value);

    const std::string& filePath() const { return file_; }

private:
    explicit RegistryKey(std::string file) : file_(std::move(file)) {}
    std::string file_;
};

}  // namespace platform
