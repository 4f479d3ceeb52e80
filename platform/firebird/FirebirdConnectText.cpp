#include "platform/firebird/FirebirdConnectText.h"

#include "platform/AsciiText.h"
#include "platform/FileStatus.h"
#include "platform/firebird/FirebirdError.h"

#include <cctype>

namespace platform {

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool holdsBlank(const std::string& value) {
    for (char c : value) {
        if (isBlank(c)) return true;
    }
    return false;
}

// Unquoted when the parser reads it back whole; quoted when it holds a blank (or is empty,
// which unquoted would swallow the next pair); refused when neither form survives.
std::string pair(const char* key, const std::string& value, const char* field, bool limitLength) {
    if (limitLength && value.size() > 255) {
        throw FirebirdError(std::string("The ") + field + " is longer than 255 characters.");
    }
    const bool hasQuote = value.find('"') != std::string::npos;
    if (!value.empty() && !holdsBlank(value) && value.front() != '"') {
        return std::string(key) + "=" + value;
    }
    if (!hasQuote) return std::string(key) + "=\"" + value + "\"";
    throw FirebirdError(std::string("The ") + field +
                        " holds a double quote together with a blank or at its start, which the Firebird "
                        "connection text cannot carry.");
}

}  // namespace

std::string firebirdConnectText(const FirebirdLocation& location) {
    std::string text = pair("service", location.service, "database location", false);
    text += " " + pair("user", location.user, "user name", true);
    text += " " + pair("password", location.password, "password", true);
    text += " " + pair("charset", location.charset, "character set", true);
    return text;
}

}  // namespace platform

namespace platform {

bool isLocalLocation(const std::string& service) {
    // Firebird reads "host:path" as a server when the part before the first colon is more
    // than a drive letter; a local path here starts with "/" or names no colon at all.
    const auto colon = service.find(':');
    return service.empty() || service.front() == '/' || colon == std::string::npos || colon <= 1;
}

std::string normalisedLocation(const std::string& service) {
    if (!isLocalLocation(service)) {
        const auto colon = service.find(':');
        std::string host = service.substr(0, colon);
        for (char& c : host) c = asciiLower(c);
        return host + service.substr(colon);
    }
    return canonicalPath(service);
}

}  // namespace platform
