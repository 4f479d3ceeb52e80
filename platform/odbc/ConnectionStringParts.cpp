/*
 * Turns a connection string into fields and back, with braces as the only enclosure it reads or
 * writes. splitConnectionString does the reading and hands braced values to readBraced;
 * parseConnectionString sorts the pairs into fields and joins the rest into options. Both public
 * compose functions go through compose, which splits the options again so that it can tidy them
 * and, when asked, mask them pair by pair. Passwords are masked before the text is put together,
 * not searched for afterwards.
 */
#include "platform/odbc/ConnectionStringParts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a copy, so the pairs built from it do not depend on the text they were read from.
std::string trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// Does not trim, so keys must arrive without outer blanks, as splitConnectionString delivers them.
// The sizes are compared first because std::equal takes its length from a alone. The casts are
// needed because tolower is undefined for negative char values.
bool sameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Used as indexes into the seen array of parseConnectionString, which must have room for the
// highest value.
enum class Field { None, Driver, DataSource, Server, Database, User, Password };

Field fieldOf(std::string_view key) {
    struct Name {
        const char* key;
        Field field;
    };
    // Several names may lead to one field, and parseConnectionString then treats them as repeats:
    // after "UID=a", a "User=b" is dropped.
    static constexpr std::array<Name, 10> names{{
        {"DRIVER", Field::Driver},
        {"DSN", Field::DataSource},
        {"SERVER", Field::Server},
        {"DATABASE", Field::Database},
        {"Initial Catalog", Field::Database},
        {"UID", Field::User},
        {"User ID", Field::User},
        {"User", Field::User},
        {"PWD", Field::Password},
        {"Password", Field::Password},
    }};
    for (const Name& name : names) {
        if (sameKey(key, name.key)) return name.field;
    }
    return Field::None;
}

// Reads a braced value starting just after "{"; returns the position after the closing "}".
std::size_t readBraced(const std::string& text, std::size_t pos, std::string& value) {
    while (pos < text.size()) {
        if (text[pos] == '}') {
            // Looks one character ahead to tell an escaped brace from the closing one: "a}}b}"
            // gives "a}b" and the position after the last brace.
            if (pos + 1 < text.size() && text[pos + 1] == '}') {
                value.push_back('}');
                pos += 2;
                continue;
            }
            return pos + 1;
        }
        value.push_back(text[pos++]);
    }
    // The text ended without a closing brace; what was read so far stands as the value, and the
    // caller finds no further pair.
    return pos;
}

}  // namespace

// Each turn reads one piece and leaves pos behind its ";". pos may end up one past the text's
// size, which only the loop condition sees.
std::vector<ConnectionStringPair> splitConnectionString(const std::string& text) {
    std::vector<ConnectionStringPair> pairs;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Key: up to "=" or ";".
        const std::size_t keyEnd = text.find_first_of("=;", pos);
        if (keyEnd == std::string::npos || text[keyEnd] == ';') {
            const std::size_t end = keyEnd == std::string::npos ? text.size() : keyEnd;
            std::string key = trimmed(std::string_view(text).substr(pos, end - pos));
            // A piece without "=" is kept as a key with an empty value; an empty piece, as between
            // the two in ";;", is dropped.
            if (!key.empty()) pairs.push_back({std::move(key), {}});
            pos = end + 1;
            continue;
        }
        ConnectionStringPair pair{trimmed(std::string_view(text).substr(pos, keyEnd - pos)), {}};
        pos = keyEnd + 1;
        while (pos < text.size() && isBlank(text[pos])) ++pos;
        if (pos < text.size() && text[pos] == '{') {
            // readBraced has to run before the search for ";", since a ";" inside the braces
            // belongs to the value.
            pos = readBraced(text, pos + 1, pair.value);
            // Anything between the closing brace and the next ";" is not part of the value.
            const std::size_t next = text.find(';', pos);
            pos = next == std::string::npos ? text.size() : next + 1;
        } else {
            const std::size_t next = text.find(';', pos);
            const std::size_t end = next == std::string::npos ? text.size() : next;
            pair.value = trimmed(std::string_view(text).substr(pos, end - pos));
            pos = end + 1;
        }
        // A value without a key is kept, so "=x" gives a pair with an empty key.
        if (!pair.key.empty() || !pair.value.empty()) pairs.push_back(std::move(pair));
    }
    return pairs;
}

std::string quoteConnectionValue(const std::string& value) {
    // Without braces, splitConnectionString would cut the value at ";", trim its outer blanks or
    // take a leading "{" as an enclosure. An empty value is written as nothing.
    const bool needsBraces = value.find_first_of(";{}") != std::string::npos ||
                             (!value.empty() && (isBlank(value.front()) || isBlank(value.back())));
    if (!needsBraces) return value;
    std::string quoted = "{";
    for (char c : value) {
        quoted.push_back(c);
        // Only "}" is doubled, matching readBraced, which takes "{" as a plain character: "a{b}"
        // is written "{a{b}}}".
        if (c == '}') quoted.push_back('}');
    }
    quoted.push_back('}');
    return quoted;
}

std::string joinConnectionString(const std::vector<ConnectionStringPair>& pairs) {
    std::string text;
    for (const ConnectionStringPair& pair : pairs) {
        // A pair adds at least its "=", so text is empty only before the first pair, even when a
        // key is empty.
        if (!text.empty()) text.push_back(';');
        text += pair.key;
        text.push_back('=');
        text += quoteConnectionValue(pair.value);
    }
    return text;
}

ConnectionStringParts parseConnectionString(const std::string& text) {
    ConnectionStringParts parts;
    // Has a place for each Field value. A key counts as seen even with an empty value, so a later
    // repeat does not fill the field.
    bool seen[7] = {};
    std::vector<ConnectionStringPair> others;
    for (ConnectionStringPair& pair : splitConnectionString(text)) {
        const Field field = fieldOf(pair.key);
        if (field == Field::None) {
            others.push_back(std::move(pair));
            continue;
        }
        // DRIVER and DSN exclude each other: the first one written is the one that counts.
        const bool taken = seen[static_cast<int>(field)] ||
                           ((field == Field::Driver || field == Field::DataSource) &&
                            (seen[static_cast<int>(Field::Driver)] || seen[static_cast<int>(Field::DataSource)]));
        // With "DSN=a;DRIVER={b}" the driver is dropped here, not moved to options, so composing
        // does not bring it back.
        if (taken) continue;
        seen[static_cast<int>(field)] = true;
        switch (field) {
            case Field::Driver: parts.driver = std::move(pair.value); break;
            case Field::DataSource: parts.dataSource = std::move(pair.value); break;
            case Field::Server: parts.server = std::move(pair.value); break;
            case Field::Database: parts.database = std::move(pair.value); break;
            case Field::User: parts.user = std::move(pair.value); break;
            case Field::Password: parts.password = std::move(pair.value); break;
            case Field::None: break;
        }
    }
    parts.options = joinConnectionString(others);
    return parts;
}

namespace {

// Serves both public functions, so the masked text has the same fields in the same order as the
// real one.
std::string compose(const ConnectionStringParts& parts, bool maskPassword) {
    std::string text;
    auto add = [&text](const char* key, const std::string& written) {
        if (!text.empty()) text.push_back(';');
        text += key;
        text.push_back('=');
        text += written;
    };
    // The driver wins when both fields are set, although parseConnectionString fills no more than
    // one of them.
    if (!parts.driver.empty()) {
        std::string braced = "{";
        for (char c : parts.driver) {
            braced.push_back(c);
            if (c == '}') braced.push_back('}');
        }
        add("DRIVER", braced + "}");
    } else if (!parts.dataSource.empty()) {
        add("DSN", quoteConnectionValue(parts.dataSource));
    }
    if (!parts.server.empty()) add("SERVER", quoteConnectionValue(parts.server));
    if (!parts.database.empty()) add("DATABASE", quoteConnectionValue(parts.database));
    if (!parts.user.empty()) add("UID", quoteConnectionValue(parts.user));
    if (!parts.password.empty()) {
        // The mask needs no quoting, as it holds no character that has a meaning in the string. An
        // empty password writes no PWD at all, masked or not.
        add("PWD", maskPassword ? std::string("********") : quoteConnectionValue(parts.password));
    }
    std::vector<ConnectionStringPair> optionPairs = splitConnectionString(parts.options);
    if (maskPassword) {
        // parseConnectionString puts no password key into options, but a caller may set that field
        // directly, so its pairs are checked too. An empty value stays empty and does not look
        // like a set password.
        for (ConnectionStringPair& pair : optionPairs) {
            if (fieldOf(pair.key) == Field::Password && !pair.value.empty()) pair.value = "********";
        }
    }
    // Joined from the pairs rather than copied, which drops empty pieces and quotes each value
    // anew.
    const std::string options = joinConnectionString(optionPairs);
    if (!options.empty()) {
        if (!text.empty()) text.push_back(';');
        text += options;
    }
    return text;
}

}  // namespace

std::string composeConnectionString(const ConnectionStringParts& parts) { return compose(parts, false); }

std::string composeMaskedConnectionString(const ConnectionStringParts& parts) { return compose(parts, true); }

}  // namespace platform
