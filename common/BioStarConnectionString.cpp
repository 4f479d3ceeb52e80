#include "common/BioStarConnectionString.h"

#include <stdexcept>
#include <string_view>

#include "platform/AsciiText.h"
#include "platform/ProtectedText.h"
#include "platform/Registry.h"

namespace common {

namespace {

constexpr std::string_view kPasswordMask = "********";

bool isPasswordKey(std::string_view key) {
    key = platform::trimAsciiBlanks(key);
    return platform::equalsIgnoringAsciiCase(key, "PWD") || platform::equalsIgnoringAsciiCase(key, "Password");
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// A value in braces or quotes: where its content starts and ends, and where the whole
// value ends. Inside, a doubled closing character stands for itself. An unterminated
// value runs to the end of the text, so that nothing after an open brace is shown.
struct EnclosedValue {
    char close = 0;
    std::string content;  // with the doubled closing characters made single
    std::size_t end = 0;  // one past the closing character
};

EnclosedValue readEnclosed(std::string_view text, std::size_t open) {
    EnclosedValue value;
    value.close = text[open] == '{' ? '}' : text[open];
    std::size_t i = open + 1;
    while (i < text.size()) {
        if (text[i] == value.close) {
            if (i + 1 < text.size() && text[i + 1] == value.close) {
                value.content += value.close;
                i += 2;
                continue;
            }
            value.end = i + 1;
            return value;
        }
        value.content += text[i++];
    }
    value.end = text.size();
    return value;
}

std::string enclose(const std::string& content, char open, char close) {
    std::string result(1, open);
    for (char c : content) {
        result += c;
        if (c == close) result += close;
    }
    result += close;
    return result;
}

}  // namespace

std::string readConnectionString(const std::string& registryRoot) {
    auto key = platform::RegistryKey::open(registryRoot, kConnectionKey, false);
    if (!key) return {};
    platform::RegistryValue<std::string> stored;
    try {
        stored = key->readString(kConnectionValue);
    } catch (const platform::RegistryError&) {
        return {};
    }
    if (!stored.ok()) return {};
    return platform::unprotectText(stored.value, platform::machineKeyPath(registryRoot));
}

bool writeConnectionString(const std::string& registryRoot, const std::string& connectionString) {
    auto key = platform::RegistryKey::open(registryRoot, kConnectionKey, true);
    if (!key) return false;
    std::string stored;
    try {
        stored = platform::protectText(connectionString, platform::machineKeyPath(registryRoot));
    } catch (const std::runtime_error& error) {
        // Never fall back to the plain form: the string may carry a password.
        throw platform::RegistryError(error.what());
    }
    key->writeString(kConnectionValue, stored);
    return true;
}

// The text is a list of key=value pairs separated by ";". A value may be in braces
// ({a;b}} stands for a;b}) or in quotes ("a;""b" stands for a;"b); such a value that
// is not a password may itself be a connection string (the ODBC string an OLE DB
// provider keeps in "Extended Properties"), so its passwords are masked too.
std::string maskConnectionPassword(const std::string& connectionString) {
    std::string_view text = connectionString;
    std::string result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t equals = text.find('=', pos);
        std::size_t separator = text.find(';', pos);
        if (equals == std::string_view::npos || (separator != std::string_view::npos && separator < equals)) {
            // A part without a value: kept as it is.
            std::size_t end = separator == std::string_view::npos ? text.size() : separator + 1;
            result.append(text.substr(pos, end - pos));
            pos = end;
            continue;
        }
        std::string_view key = text.substr(pos, equals - pos);
        result.append(text.substr(pos, equals + 1 - pos));

        std::size_t valueStart = equals + 1;
        while (valueStart < text.size() && isSpace(text[valueStart])) ++valueStart;
        result.append(text.substr(equals + 1, valueStart - (equals + 1)));

        // Whatever follows a closing brace or quote up to the separator belongs to the value.
        std::size_t enclosedEnd = valueStart;
        std::string nestedMasked;
        bool nestedChanged = false;
        if (valueStart < text.size() &&
            (text[valueStart] == '{' || text[valueStart] == '"' || text[valueStart] == '\'')) {
            EnclosedValue enclosed = readEnclosed(text, valueStart);
            enclosedEnd = enclosed.end;
            if (!isPasswordKey(key)) {
                std::string masked = maskConnectionPassword(enclosed.content);
                nestedChanged = masked != enclosed.content;
                if (nestedChanged) nestedMasked = enclose(masked, text[valueStart], enclosed.close);
            }
        }
        std::size_t next = text.find(';', enclosedEnd);
        std::size_t valueEnd = next == std::string_view::npos ? text.size() : next;

        if (isPasswordKey(key))
            result.append(kPasswordMask);
        else if (nestedChanged)
            result.append(nestedMasked).append(text.substr(enclosedEnd, valueEnd - enclosedEnd));
        else
            result.append(text.substr(valueStart, valueEnd - valueStart));
        if (valueEnd < text.size()) result += ';';
        pos = valueEnd + (valueEnd < text.size() ? 1 : 0);
    }
    return result;
}

}  // namespace common
