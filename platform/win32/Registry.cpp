#include "platform/Registry.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/win32/WideText.h"

// The machine's own registry. A root is a hive's name, alone or followed by a key under it:
// "HKEY_LOCAL_MACHINE" for every site, "HKEY_CURRENT_USER\Software\Some Test" for a test or a
// second site that must not touch the machine's keys (HKLM_ROOT names it). The key paths the
// programs ask for go under the root, so "Software\Pelkor\Crewlink" is read from
// "HKEY_LOCAL_MACHINE\Software\Pelkor\Crewlink".
//
// Keys are opened in the registry's 32-bit view: the attendance product is a 32-bit program
// and keeps its keys there (under WOW6432Node on 64-bit Windows); a 64-bit program that
// looked in its own view would find none of them and run on the defaults.

namespace platform {

namespace {

constexpr REGSAM kView = KEY_WOW64_32KEY;
constexpr std::string_view kMachineHive = "HKEY_LOCAL_MACHINE";

struct Hive {
    std::string_view name;
    std::string_view shortName;
    HKEY handle;
};

const Hive kHives[] = {
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
};

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// "A\B\C": no empty part, "." or "..", no '/' or NUL, the same rule as where the registry
// is a folder of files, so that a path refused there is refused here.
bool isPlainKeyPath(std::string_view path) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos)
            return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// A key's full name split into its hive and the path under it; nothing when the name does
// not start with a hive this program may use.
struct KeyName {
    HKEY hive = nullptr;
    std::wstring path;  // empty for the hive itself
};

std::optional<KeyName> splitKeyName(std::string_view fullName) {
    const std::size_t separator = fullName.find('\\');
    const std::string_view hiveName = fullName.substr(0, separator);
    const std::string_view rest =
        separator == std::string_view::npos ? std::string_view() : fullName.substr(separator + 1);
    for (const Hive& hive : kHives) {
        if (!sameIgnoringAsciiCase(hiveName, hive.name) && !sameIgnoringAsciiCase(hiveName, hive.shortName)) continue;
        if (separator != std::string_view::npos && !isPlainKeyPath(rest)) return std::nullopt;
        return KeyName{hive.handle, wideFromCodePage(rest)};
    }
    return std::nullopt;
}

class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (key_) RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

LSTATUS openKey(const KeyName& name, REGSAM access, OpenKey& key) {
    return RegOpenKeyExW(name.hive, name.path.c_str(), 0, access | kView, key.out());
}

LSTATUS createKey(const KeyName& name, REGSAM access, OpenKey& key) {
    return RegCreateKeyExW(name.hive, name.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access | kView, nullptr,
                           key.out(), nullptr);
}

std::string failureAt(const char* what, const std::string& key, const std::string& reason) {
    return std::string(what) + " \"" + key + "\": " + reason;
}

// A name or text ends at its first NUL byte, as a Windows string does.
std::string_view upToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// The value as stored; nothing when the key or the value is not there. Any other failure
// is a RegistryError naming the key.
std::optional<StoredValue> queryValue(const std::string& fullName, std::string_view name) {
    const auto keyName = splitKeyName(fullName);
    if (!keyName) throw RegistryError(failureAt("Cannot read registry key", fullName, "not a registry key path"));
    OpenKey key;
    LSTATUS status = openKey(*keyName, KEY_QUERY_VALUE, key);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS)
        throw RegistryError(failureAt("Cannot read registry key", fullName, systemErrorText(status)));
    const std::wstring valueName = wideFromCodePage(upToNul(name));
    StoredValue value;
    DWORD size = 256;
    // The value may grow between asking its size and reading it: ask again then.
    for (;;) {
        value.data.resize(size);
        status = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &value.type, value.data.data(), &size);
        if (status != ERROR_MORE_DATA) break;
    }
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS)
        throw RegistryError(failureAt("Cannot read registry key", fullName, systemErrorText(status)));
    value.data.resize(size);
    return value;
}

void setValue(const std::string& fullName, std::string_view name, DWORD type, const void* data, DWORD size) {
    const auto keyName = splitKeyName(fullName);
    if (!keyName) throw RegistryError(failureAt("Cannot write registry key", fullName, "not a registry key path"));
    // Made again when it went since it was opened, as a key file deleted meanwhile is.
    OpenKey key;
    LSTATUS status = createKey(*keyName, KEY_SET_VALUE, key);
    if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key.get(), wideFromCodePage(upToNul(name)).c_str(), 0, type,
                                static_cast<const BYTE*>(data), size);
    if (status != ERROR_SUCCESS)
        throw RegistryError(failureAt("Cannot write registry key", fullName, systemErrorText(status)));
}

// The environment variable first (a test, a second site on one machine), then the machine's
// own HKEY_LOCAL_MACHINE. Folders.INI's registry folder names a folder of key files, which
// Windows has no use for.
std::pair<std::string, std::string> chosenHklmRoot() {
    const char* root = std::getenv("HKLM_ROOT");
    if (root && *root) return {root, "the environment variable HKLM_ROOT"};
    return {std::string(kMachineHive), "the Windows registry"};
}

}  // namespace

std::string hklmRoot() { return chosenHklmRoot().first; }

std::string hklmRootSource() { return chosenHklmRoot().second; }

std::optional<RegistryKey> RegistryKey::open(const std::string& root, std::string_view keyPath, bool create) {
    std::string whyNot;
    return open(root, keyPath, create, whyNot);
}

std::optional<RegistryKey> RegistryKey::open(const std::string& root, std::string_view keyPath, bool create,
                                             std::string& whyNot) {
    std::string trimmedRoot = root;
    while (!trimmedRoot.empty() && trimmedRoot.back() == '\\') trimmedRoot.pop_back();
    if (!splitKeyName(trimmedRoot)) {
        whyNot =
            "\"" + root + "\" is not a registry root (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, and a key under it)";
        return std::nullopt;
    }
    if (!isPlainKeyPath(keyPath)) {
        whyNot = "\"" + std::string(keyPath) + "\" is not a registry key path";
        return std::nullopt;
    }
    const std::string fullName = trimmedRoot + "\\" + std::string(keyPath);
    const KeyName name = *splitKeyName(fullName);

    // Full access, as the programs have always asked: a key this account may only read is
    // not opened, so that a setting it could not save is never shown as if it could.
    OpenKey key;
    const LSTATUS status =
        create ? createKey(name, KEY_READ | KEY_WRITE, key) : openKey(name, KEY_READ | KEY_WRITE, key);
    if (status == ERROR_FILE_NOT_FOUND) {
        whyNot = failureAt("Cannot open registry key", fullName, "it does not exist");
        return std::nullopt;
    }
    if (status != ERROR_SUCCESS) {
        whyNot = failureAt(create ? "Cannot create registry key" : "Cannot open registry key", fullName,
                           systemErrorText(status));
        return std::nullopt;
    }
    return RegistryKey(fullName);
}

RegistryValue<std::string> RegistryKey::readString(std::string_view name) const {
    RegistryValue<std::string> result;
    const auto stored = queryValue(file_, name);
    if (!stored) return result;
    if (stored->type != REG_SZ) {
        result.status = RegistryReadStatus::WrongType;
        return result;
    }
    // Stored with or without its closing NUL (a program may leave it out); the text ends at
    // the first one either way.
    std::wstring wide(stored->data.size() / sizeof(wchar_t), L'\0');
    if (!wide.empty()) std::memcpy(wide.data(), stored->data.data(), wide.size() * sizeof(wchar_t));
    if (const std::size_t end = wide.find(L'\0'); end != std::wstring::npos) wide.resize(end);
    result.status = RegistryReadStatus::Ok;
    result.value = codePageFromWide(wide);
    return result;
}

RegistryValue<std::uint32_t> RegistryKey::readInteger(std::string_view name) const {
    RegistryValue<std::uint32_t> result;
    const auto stored = queryValue(file_, name);
    if (!stored) return result;
    if (stored->type != REG_DWORD || stored->data.size() != sizeof(DWORD)) {
        result.status = RegistryReadStatus::WrongType;
        return result;
    }
    DWORD value = 0;
    std::memcpy(&value, stored->data.data(), sizeof value);
    result.status = RegistryReadStatus::Ok;
    result.value = value;
    return result;
}

// The registry holds typed values, not lines: nothing written by hand can be half-readable.
std::optional<std::size_t> RegistryKey::unreadableLineNaming(std::string_view) const { return std::nullopt; }

void RegistryKey::writeString(std::string_view name, std::string_view value) {
    const std::wstring wide = wideFromCodePage(upToNul(value));
    setValue(file_, name, REG_SZ, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

void RegistryKey::writeInteger(std::string_view name, std::uint32_t value) {
    const DWORD dword = value;
    setValue(file_, name, REG_DWORD, &dword, sizeof dword);
}

}  // namespace platform
