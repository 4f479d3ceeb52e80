#include "platform/ProtectedText.h"

#include "platform/ProcessGuards.h"

#include <fcntl.h>
#include <sodium.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kPrefix = "sealed:v1:";
constexpr std::size_t kKeyLength = crypto_secretbox_KEYBYTES;

// Holds the key and wipes it when it goes, so it does not linger in freed memory.
class MachineKey {
public:
    MachineKey() = default;
    ~MachineKey() { sodium_memzero(bytes_.data(), bytes_.size()); }
    MachineKey(const MachineKey&) = delete;
    MachineKey& operator=(const MachineKey&) = delete;
    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }

private:
    std::array<unsigned char, kKeyLength> bytes_{};
};

void ensureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("the encryption library could not be initialised");
}

std::string systemReason() { return std::strerror(errno); }

enum class KeyRead { Ok, Missing, Unusable };

// Reads exactly one key's worth of bytes; a file of any other length is not a key.
KeyRead readKey(const std::string& keyFile, MachineKey& key) {
    int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? KeyRead::Missing : KeyRead::Unusable;
    std::size_t got = 0;
    unsigned char extra = 0;
    bool failed = false;
    while (got < kKeyLength) {
        ssize_t n = ::read(fd, key.data() + got, kKeyLength - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ssize_t tail = failed ? 0 : ::read(fd, &extra, 1);
    ::close(fd);
    return (failed || tail != 0) ? KeyRead::Unusable : KeyRead::Ok;
}

void writeAll(int fd, const unsigned char* data, std::size_t size, const std::string& what) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("cannot write " + what + ": " + systemReason());
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Folders made for the key are readable by every account whatever the umask, as the
// registry's folders are: the key must be reachable by the programs under any user.
void makeFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return;
    if (folder.has_parent_path() && folder.parent_path() != folder) makeFolders(folder.parent_path());
    if (::mkdir(folder.c_str(), readableFolderMode()) == 0) {
        ::chmod(folder.c_str(), readableFolderMode());
    } else if (errno != EEXIST) {
        throw std::runtime_error("cannot make the folder " + folder.string() + ": " + systemReason());
    }
}

// Makes a new key file atomically. The finished temporary file is linked to its name,
// which fails when the name already exists: when two programs start at once the first
// key made wins and the other program reads it, so no sealed value is ever orphaned.
void makeKeyFile(const std::string& keyFile) {
    std::filesystem::path path(keyFile);
    if (path.has_parent_path()) makeFolders(path.parent_path());

    std::string temporary = keyFile + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw std::runtime_error("cannot make " + keyFile + ": " + systemReason());
    try {
        // Readable by every account: the programs run under any user, and the key plays
        // the part of machine-scope protection. Only its owner may change it.
        if (::fchmod(fd, readableFileMode()) != 0)
            throw std::runtime_error("cannot set the mode of " + keyFile + ": " + systemReason());
        MachineKey key;
        randombytes_buf(key.data(), kKeyLength);
        writeAll(fd, key.data(), kKeyLength, keyFile);
        if (::fsync(fd) != 0) throw std::runtime_error("cannot sync " + keyFile + ": " + systemReason());
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    ::close(fd);

    int linked = ::link(temporary.c_str(), keyFile.c_str());
    int linkError = errno;
    if (linked != 0 && linkError != EEXIST) {
        // File systems without hard links: a rename that never replaces an existing key.
        linked = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, keyFile.c_str(), RENAME_NOREPLACE);
        linkError = errno;
    }
    ::unlink(temporary.c_str());
    if (linked != 0 && linkError != EEXIST) {
        errno = linkError;
        throw std::runtime_error("cannot make " + keyFile + ": " + systemReason());
    }

    std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void loadOrMakeKey(const std::string& keyFile, MachineKey& key) {
    KeyRead status = readKey(keyFile, key);
    if (status == KeyRead::Missing) {
        makeKeyFile(keyFile);
        status = readKey(keyFile, key);
    }
    if (status != KeyRead::Ok) throw std::runtime_error("the machine key in " + keyFile + " cannot be read");
}

}  // namespace

std::string machineKeyPath(const std::string& registryRoot) {
    std::string root = registryRoot;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root + "/machine.key";
}

bool isProtectedForm(const std::string& stored) { return stored.compare(0, kPrefix.size(), kPrefix) == 0; }

std::string protectText(const std::string& plain, const std::string& keyFile) {
    ensureSodium();
    MachineKey key;
    loadOrMakeKey(keyFile, key);

    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce, key.data());

    std::string encoded(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(std::strlen(encoded.c_str()));
    return std::string(kPrefix) + encoded;
}

std::string unprotectText(const std::string& stored, const std::string& keyFile) {
    if (!isProtectedForm(stored)) return stored;
    ensureSodium();

    std::string_view encoded = std::string_view(stored).substr(kPrefix.size());
    std::vector<unsigned char> sealed(encoded.size());
    std::size_t sealedLength = 0;
    const char* end = nullptr;
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &sealedLength, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != encoded.data() + encoded.size()) {
        return {};
    }
    if (sealedLength < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return {};

    MachineKey key;
    if (readKey(keyFile, key) != KeyRead::Ok) return {};

    const unsigned char* nonce = sealed.data();
    const unsigned char* box = sealed.data() + crypto_secretbox_NONCEBYTES;
    std::size_t boxLength = sealedLength - crypto_secretbox_NONCEBYTES;
    std::string plain(boxLength - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, boxLength, nonce, key.data()) !=
        0) {
        return {};
    }
    return plain;
}

}  // namespace platform
