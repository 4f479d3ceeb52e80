#include "platform/firebird/FirebirdLocation.h"

#include "platform/AsciiText.h"
#include "platform/FileStatus.h"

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
