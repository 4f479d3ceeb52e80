/*
 * Takes one line from the stream, drops a single CR at its end and keeps blanks: "ab \r\n" gives
 * "ab ".
 */
#include "common/SecretLine.h"

#include <string>

namespace common {

std::optional<platform::Secret> readSecretLine(std::istream& input) {
    std::string line;
    if (!std::getline(input, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return std::nullopt;
    return platform::Secret(std::move(line));
}

}  // namespace common
