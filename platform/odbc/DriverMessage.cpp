/*
 * Finds each password key in a lower-case copy of the message and overwrites the value after it
 * with asterisks in both texts, braced values up to their closing brace and plain ones up to a
 * delimiter.
 */
#include "platform/odbc/DriverMessage.h"

#include <cctype>
#include <string>

namespace platform {

std::string maskMessagePasswords(std::string message) {
    static constexpr const char* keys[] = {"pwd=", "password="};
    std::string lower = message;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* key : keys) {
        const std::size_t keyLength = std::char_traits<char>::length(key);
        for (std::size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
            const std::size_t begin = at + keyLength;
            std::size_t end = begin;
            if (end < message.size() && message[end] == '{') {
                for (++end; end < message.size(); ++end) {
                    if (message[end] == '}') {
                        // A doubled brace belongs to the value: in "PWD={a}}b};" the scan passes
                        // "}}" and stops after the last "}", giving "PWD=********;".
                        if (end + 1 < message.size() && message[end + 1] == '}') {
                            ++end;
                            continue;
                        }
                        ++end;
                        break;
                    }
                }
            } else {
                end = message.find_first_of("; \t\r\n\"'", begin);
                if (end == std::string::npos) end = message.size();
            }
            if (end == begin) continue;
            message.replace(begin, end - begin, "********");
            // Both strings must change alike, or positions found in the copy would no longer fit
            // the message.
            lower.replace(begin, end - begin, "********");
        }
    }
    return message;
}

}  // namespace platform
