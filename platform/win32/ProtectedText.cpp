#include "platform/ProtectedText.h"

#include <windows.h>
// After windows.h, whose types it takes.
#include <wincrypt.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/win32/WideText.h"

// Windows' own machine-scope data protection (DPAPI with CRYPTPROTECT_LOCAL_MACHINE): every
// account of this machine can open what any of them sealed, and no other machine can, so
// there is no key file to make, read or guard. The key file named by the callers means
// nothing here.
//
// A value sealed by the Linux build ("sealed:v1:") is refused: it was sealed under another
// machine's key file and a sealed value never travels between machines. It reads as empty
// (never as plain text, which would hand the sealed bytes on as a connection string), so
// that the programs say the stored string does not open and it is set again on this machine.

namespace platform {

namespace {

constexpr std::string_view kPrefix = "dpapi:v1:";
constexpr std::string_view kOtherSystemsPrefix = "sealed:v1:";

// A blob DPAPI allocated, wiped and freed when it goes.
class ProtectedBlob {
public:
    ProtectedBlob() = default;
    ~ProtectedBlob() {
        if (!blob.pbData) return;
        SecureZeroMemory(blob.pbData, blob.cbData);
        LocalFree(blob.pbData);
    }
    ProtectedBlob(const ProtectedBlob&) = delete;
    ProtectedBlob& operator=(const ProtectedBlob&) = delete;
    DATA_BLOB blob{};
};

constexpr DWORD kFlags = CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN;

std::string base64Of(const BYTE* data, DWORD size) {
    constexpr DWORD kFormat = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    if (!CryptBinaryToStringA(data, size, kFormat, nullptr, &length))
        throw std::runtime_error("the sealed text could not be encoded: " + systemErrorText(GetLastError()));
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(data, size, kFormat, text.data(), &length))
        throw std::runtime_error("the sealed text could not be encoded: " + systemErrorText(GetLastError()));
    text.resize(length);
    return text;
}

// Strict: only the plain base64 alphabet, padded, nothing around it.
bool bytesOfBase64(std::string_view text, std::vector<BYTE>& bytes) {
    if (text.empty() || text.size() % 4 != 0) return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              c == '='))
            return false;
    DWORD size = 0;
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &size,
                              nullptr, nullptr))
        return false;
    bytes.resize(size);
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, bytes.data(), &size,
                              nullptr, nullptr))
        return false;
    bytes.resize(size);
    return true;
}

}  // namespace

std::string machineKeyPath(const std::string&) { return "Windows data protection (machine scope)"; }

bool isProtectedForm(const std::string& stored) {
    return stored.compare(0, kPrefix.size(), kPrefix) == 0 ||
           stored.compare(0, kOtherSystemsPrefix.size(), kOtherSystemsPrefix) == 0;
}

std::string protectText(const std::string& plain, const std::string&) {
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    ProtectedBlob out;
    if (!CryptProtectData(&in, L"", nullptr, nullptr, nullptr, kFlags, &out.blob))
        throw std::runtime_error("the text could not be sealed with Windows data protection: " +
                                 systemErrorText(GetLastError()));
    return std::string(kPrefix) + base64Of(out.blob.pbData, out.blob.cbData);
}

std::string unprotectText(const std::string& stored, const std::string&) {
    if (!isProtectedForm(stored)) return stored;
    if (stored.compare(0, kPrefix.size(), kPrefix) != 0) return {};
    std::vector<BYTE> sealed;
    if (!bytesOfBase64(std::string_view(stored).substr(kPrefix.size()), sealed)) return {};
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
    ProtectedBlob out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) return {};
    return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

}  // namespace platform
