/*
 * Keeps registry keys as text files in a tree of folders. Opening a key splits its path into
 * checked parts, matches each part to an entry on disk, and makes what is missing when asked to.
 * The resulting RegistryKey holds only the file's path, so a read loads and parses the file
 * afresh, and a write loads it, changes one value in memory and replaces the file. Opening reports
 * failure by an empty result and whyNot, while reads and writes throw RegistryError.
 */
#include "platform/Registry.h"

#include "platform/InstalledLayout.h"
#include "platform/ProcessGuards.h"
#include "platform/ProgramPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/FileStatus.h"
#include "platform/RegistryKeyFile.h"

#ifndef HKLM_DEFAULT_ROOT
#define HKLM_DEFAULT_ROOT "/etc/hklm"
#endif

namespace platform {

namespace {

constexpr std::string_view kKeyFileSuffix = ".reg";

// "A\B\C" as its parts; nothing when a part is empty, "." or "..", or holds a '/' or NUL,
// so that a key path never names a file outside the root.
std::optional<std::vector<std::string>> splitKeyPath(std::string_view keyPath) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = keyPath.find('\\', start);
        std::string_view part = keyPath.substr(start, end == std::string_view::npos ? end : end - start);
        // A leading, trailing or doubled backslash gives an empty part, and so does an empty path,
        // so all of these are refused here.
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos)
            return std::nullopt;
        parts.emplace_back(part);
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool existsAs(const std::string& path, bool folder) {
    return fileKind(path) == (folder ? FileKind::Folder : FileKind::File);
}

// Key names are not case sensitive on Windows: an entry spelt otherwise on disk is the
// same key. The exact spelling wins; otherwise the first match in name order.
std::string entryIn(const std::string& folder, const std::string& name, bool wantFolder) {
    // The exact path is also the answer when nothing matches, so the caller can create the entry
    // under the spelling it asked for or name it in a message. The caller must therefore check
    // that the result exists.
    std::string exact = folder + "/" + name;
    if (existsAs(exact, wantFolder)) return exact;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return exact;
    std::vector<std::string> matches;
    while (dirent* entry = ::readdir(dir))
        if (equalsIgnoringAsciiCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
    ::closedir(dir);
    // The order of readdir() is unspecified; sorting makes two spellings of one name, such as
    // "ABC" and "abc", resolve to the same entry on each call.
    std::sort(matches.begin(), matches.end());
    for (const auto& match : matches)
        if (existsAs(folder + "/" + match, wantFolder)) return folder + "/" + match;
    return exact;
}

// What stands in the way at a path, in the words of the other file errors.
std::string failureAt(const char* what, const std::string& path, const std::string& reason) {
    return std::string(what) + " \"" + path + "\": " + reason;
}

std::string systemReason(int error) { return std::strerror(error); }

bool makeFolder(const std::string& path, std::string& whyNot) {
    if (::mkdir(path.c_str(), readableFolderMode()) == 0) {
        // Readable by every user whatever the umask: other users read HKEY_LOCAL_MACHINE.
        ::chmod(path.c_str(), readableFolderMode());
        return true;
    }
    // Saved at once, since the check that follows makes calls of its own that may change errno.
    const int error = errno;
    // A folder already there is success: open() calls this for the root without looking first, and
    // another program may make the same folder between the check and mkdir().
    if (error == EEXIST && existsAs(path, true)) return true;
    whyNot = failureAt("Cannot create folder", path, error == EEXIST ? "a file stands there" : systemReason(error));
    return false;
}

bool makeKeyFile(const std::string& path, std::string& whyNot) {
    // O_EXCL means an existing file is never opened here, so a key that another program has just
    // made keeps its values. The new file stays empty, which is a key without values.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, readableFileMode());
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST && existsAs(path, false)) return true;
        whyNot = failureAt("Cannot create file", path, error == EEXIST ? "it is not a file" : systemReason(error));
        return false;
    }
    ::fchmod(fd, readableFileMode());
    bool synced = ::fsync(fd) == 0;
    // close() may overwrite errno, so the reason fsync() failed is kept before it. The message
    // below uses the errno of close() only when the sync succeeded.
    const int syncError = errno;
    if (::close(fd) == 0 && synced) return true;
    whyNot = failureAt("Cannot create file", path, systemReason(synced ? errno : syncError));
    return false;
}

RegistryKeyFile loadKeyFile(const std::string& file) {
    std::string content;
    try {
        readWholeFile(file, content);
    } catch (const std::runtime_error& error) {
        // Callers need to catch only RegistryError for a file that cannot be read; the text of the
        // reason is passed on.
        throw RegistryError(error.what());
    }
    return RegistryKeyFile(content);
}

// Loads the file, lets apply change it in memory, and writes it back whole. apply returns false
// when the text is already as wanted, and then the disk is not touched. A failed load throws
// before anything is written.
template <typename Change>
void changeKeyFile(const std::string& file, Change apply) {
    RegistryKeyFile keyFile = loadKeyFile(file);
    if (!apply(keyFile)) return;
    try {
        writeFileAtomically(file, keyFile.text());
    } catch (const std::runtime_error& error) {
        throw RegistryError(error.what());
    }
}

}  // namespace

namespace {

// The environment variable first (a test, a second site on one machine), then the
// installation's own folder, then the build's.
std::pair<std::string, std::string> chosenHklmRoot() {
    const char* root = std::getenv("HKLM_ROOT");
    // A variable that is set but empty counts as not set.
    if (root && *root) return {root, "the environment variable HKLM_ROOT"};
    const auto layout = installedLayoutBeside(programFolder());
    if (layout && !layout->registryRoot.empty()) return {layout->registryRoot, layout->file};
    return {HKLM_DEFAULT_ROOT, "the build's default (HKLM_DEFAULT_ROOT)"};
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
    auto parts = splitKeyPath(keyPath);
    if (!parts || root.empty()) {
        whyNot = "\"" + std::string(keyPath) + "\" is not a registry key path";
        return std::nullopt;
    }

    std::string folder = root;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Only the root itself is made here, not its parents: makeFolder() makes one level, so a root
    // whose parent is missing fails.
    if (create && !makeFolder(folder, whyNot)) return std::nullopt;

    // The last part is left for the key file: "A\B\C" walks the folders A and B, and C becomes
    // "C.reg" below.
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
        // From here folder carries the spelling found on disk, so the next part is looked up in
        // the real folder and not beside it.
        folder = entryIn(folder, (*parts)[i], true);
        if (existsAs(folder, true)) continue;
        if (!create) {
            whyNot = failureAt("Cannot open folder", folder, "it does not exist");
            return std::nullopt;
        }
        if (!makeFolder(folder, whyNot)) return std::nullopt;
    }
    std::string file = entryIn(folder, parts->back() + std::string(kKeyFileSuffix), false);
    if (!existsAs(file, false)) {
        if (!create) {
            whyNot = failureAt("Cannot open file", file, "it does not exist");
            return std::nullopt;
        }
        if (!makeKeyFile(file, whyNot)) return std::nullopt;
    }

    // Full access: the file is read and replaced, and replacing it needs its folder.
    if (::faccessat(AT_FDCWD, file.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
        whyNot = failureAt("Cannot write file", file, systemReason(errno));
        return std::nullopt;
    }
    // Replacing a file changes its folder's entries, which takes write and search permission
    // there. AT_EACCESS tests the effective user, as opening a file does, where the default would
    // test the real one.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        whyNot = failureAt("Cannot write folder", folder, systemReason(errno));
        return std::nullopt;
    }
    return RegistryKey(file);
}

RegistryValue<std::string> RegistryKey::readString(std::string_view name) const {
    RegistryValue<std::string> result;
    // A value that is not found leaves the result as constructed, which is Missing with an empty
    // text.
    auto entry = loadKeyFile(file_).find(name);
    if (!entry) return result;
    if (entry->isDword) {
        result.status = RegistryReadStatus::WrongType;
        return result;
    }
    result.status = RegistryReadStatus::Ok;
    result.value = std::move(entry->text);
    return result;
}

std::optional<std::size_t> RegistryKey::unreadableLineNaming(std::string_view name) const {
    return loadKeyFile(file_).unreadableLineNaming(name);
}

RegistryValue<std::uint32_t> RegistryKey::readInteger(std::string_view name) const {
    RegistryValue<std::uint32_t> result;
    auto entry = loadKeyFile(file_).find(name);
    if (!entry) return result;
    // The stored type decides: a string such as "42" is never converted to a number.
    if (!entry->isDword) {
        result.status = RegistryReadStatus::WrongType;
        return result;
    }
    result.status = RegistryReadStatus::Ok;
    result.value = entry->dword;
    return result;
}

void RegistryKey::writeString(std::string_view name, std::string_view value) {
    // Writing the value already stored may leave the file alone, because setString() then reports
    // no change.
    changeKeyFile(file_, [&](RegistryKeyFile& keyFile) { return keyFile.setString(name, value); });
}

void RegistryKey::writeInteger(std::string_view name, std::uint32_t value) {
    changeKeyFile(file_, [&](RegistryKeyFile& keyFile) { return keyFile.setDword(name, value); });
}

}  // namespace platform
