/*
 * Takes connection strings apart into pairs and fields, writes them back, and masks the passwords
 * in them. Splitting and masking both start from scanPairs, which calls readValue for each value
 * and records offsets into the original text beside the decoded value. splitConnectionString keeps
 * the decoded parts, which parseConnectionString sorts into fields and options; composing goes the
 * other way and quotes values so that they read back unchanged. Masking uses the offsets to copy
 * the stretches between passwords as they stand. No state is kept between calls.
 */
#include "platform/odbc/ConnectionString.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// Holds no blank, brace, quote or ";", so it can stand as a plain value without an enclosure. Its
// length does not depend on the password it replaces.
constexpr std::string_view kPasswordMask = "********";

// Line breaks are not blanks here, so trimming leaves them in a key or value.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the caller's characters, so the result must be copied before that text goes
// away.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

char closerOf(char opener) { return opener == '{' ? '}' : opener; }

bool opensEnclosure(char c) { return c == '{' || c == '"' || c == '\''; }

// Where one value stands in the text: from its first character after the blanks that
// follow "=" up to the separator that ends it (or the end of the text).
struct ValueSpan {
    // begin and end are offsets into the scanned text, not into value. They let the masking
    // functions replace exactly what was written, enclosure included.
    std::size_t begin = 0;
    std::size_t end = 0;  // the ";" that ends the value, or the text's size
    char enclosure = 0;   // '{', '"', '\'' or 0 for a plain value
    std::size_t contentBegin = 0;
    std::size_t contentEnd = 0;  // the enclosure's own content, closing character excluded
    std::string value;           // as the grammar reads it
};

// Decodes one value and notes where it stood. For "{a}}b}x;" the value is "a}b", contentEnd is the
// offset of the last "}", and end is the offset of ";", so the stray "x" lies inside the span but
// not in the value.
ValueSpan readValue(std::string_view text, std::size_t pos) {
    ValueSpan span;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    span.begin = pos;
    if (pos < text.size() && opensEnclosure(text[pos])) {
        span.enclosure = text[pos];
        const char close = closerOf(span.enclosure);
        span.contentBegin = ++pos;
        // Holds unless a closing character is found, so an unclosed enclosure has its content end
        // at the text's size.
        span.contentEnd = text.size();
        while (pos < text.size()) {
            if (text[pos] == close) {
                // The doubled closer has to be tested before the single one, or "}}" would end the
                // value at its first brace.
                if (pos + 1 < text.size() && text[pos + 1] == close) {
                    span.value.push_back(close);
                    pos += 2;
                    continue;
                }
                span.contentEnd = pos++;
                break;
            }
            span.value.push_back(text[pos++]);
        }
        // The search starts behind the enclosure, so a ";" inside it does not end the pair.
        const std::size_t next = text.find(';', pos);
        span.end = next == std::string_view::npos ? text.size() : next;
    } else {
        const std::size_t next = text.find(';', pos);
        span.end = next == std::string_view::npos ? text.size() : next;
        span.value = std::string(trimmed(text.substr(pos, span.end - pos)));
    }
    return span;
}

struct PairSpan {
    std::string key;
    bool hasValue = false;  // an "=" follows the key
    ValueSpan value;
    std::size_t end = 0;  // the ";" after the pair, or the text's size
};

// Keeps empty pieces too: ";;" gives two pairs with empty keys. Dropping them is left to
// splitConnectionString.
std::vector<PairSpan> scanPairs(std::string_view text) {
    std::vector<PairSpan> pairs;
    std::size_t pos = 0;
    while (pos < text.size()) {
        PairSpan pair;
        const std::size_t keyEnd = text.find_first_of("=;", pos);
        if (keyEnd == std::string_view::npos || text[keyEnd] == ';') {
            pair.end = keyEnd == std::string_view::npos ? text.size() : keyEnd;
            pair.key = std::string(trimmed(text.substr(pos, pair.end - pos)));
        } else {
            pair.key = std::string(trimmed(text.substr(pos, keyEnd - pos)));
            pair.hasValue = true;
            pair.value = readValue(text, keyEnd + 1);
            pair.end = pair.value.end;
        }
        pairs.push_back(std::move(pair));
        // Steps over the ";". When the pair ended at the text's size, pos becomes size + 1 and the
        // loop stops.
        pos = pairs.back().end + 1;
    }
    return pairs;
}

// Only the first argument is trimmed; the second is expected to be a name from the table in
// fieldOf, which has no outer blanks.
bool sameKey(std::string_view a, std::string_view b) { return equalsIgnoringAsciiCase(trimmed(a), b); }

// The values serve as indexes into the seen array of parseConnectionString, so a new one means
// that array must grow as well.
enum class Field { None, Driver, DataSource, Server, Database, User, Password };

Field fieldOf(std::string_view key) {
    struct Name {
        const char* key;
        Field field;
    };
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

// Undoes what readValue does: only the closing character is doubled, so "a}b" in braces becomes
// "{a}}b}", while an opening "{" in the content stays single.
std::string enclosed(std::string_view content, char opener) {
    const char close = closerOf(opener);
    std::string result(1, opener);
    for (char c : content) {
        result.push_back(c);
        if (c == close) result.push_back(close);
    }
    result.push_back(close);
    return result;
}

// A blank ends the word, so a key such as "User ID" is seen only as "ID" in a message. That is
// enough there, as neither password key holds a blank.
bool isKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool isPasswordKey(std::string_view key) { return fieldOf(key) == Field::Password; }

std::vector<ConnectionStringPair> splitConnectionString(const std::string& text) {
    std::vector<ConnectionStringPair> pairs;
    for (PairSpan& pair : scanPairs(text)) {
        // Both must be empty for a pair to go: "=x" stays, with an empty key.
        if (pair.key.empty() && pair.value.value.empty()) continue;
        pairs.push_back({std::move(pair.key), std::move(pair.value.value)});
    }
    return pairs;
}

std::string quoteConnectionValue(const std::string& value) {
    // These are the cases in which readValue would not return the value as given: a ";" would cut
    // it, outer blanks would be trimmed, and a leading brace or quote would be taken as an
    // enclosure. A quote further in needs nothing.
    const bool needsBraces = value.find_first_of(";{}") != std::string::npos ||
                             (!value.empty() && (isBlank(value.front()) || isBlank(value.back()) ||
                                                 value.front() == '"' || value.front() == '\''));
    return needsBraces ? enclosed(value, '{') : value;
}

std::string joinConnectionString(const std::vector<ConnectionStringPair>& pairs) {
    std::string text;
    for (const ConnectionStringPair& pair : pairs) {
        if (!text.empty()) text.push_back(';');
        text += pair.key;
        text.push_back('=');
        text += quoteConnectionValue(pair.value);
    }
    return text;
}

ConnectionStringParts parseConnectionString(const std::string& text) {
    ConnectionStringParts parts;
    // One flag for each Field value, None included. The flag is set even when the value is empty,
    // so "PWD=;PWD=x" gives an empty password.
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

std::string composeConnectionString(const ConnectionStringParts& parts) {
    std::string text;
    // Writes the value as it gets it; the caller must have quoted it already.
    auto add = [&text](const char* key, const std::string& written) {
        if (!text.empty()) text.push_back(';');
        text += key;
        text.push_back('=');
        text += written;
    };
    if (!parts.driver.empty()) {
        add("DRIVER", enclosed(parts.driver, '{'));
    } else if (!parts.dataSource.empty()) {
        add("DSN", quoteConnectionValue(parts.dataSource));
    }
    if (!parts.server.empty()) add("SERVER", quoteConnectionValue(parts.server));
    if (!parts.database.empty()) add("DATABASE", quoteConnectionValue(parts.database));
    if (!parts.user.empty()) add("UID", quoteConnectionValue(parts.user));
    if (!parts.password.empty()) add("PWD", quoteConnectionValue(parts.password));
    // Splitting and joining again tidies the options: "A=1;;B" becomes "A=1;B=", and the check
    // below then sees whether anything is left.
    const std::string options = joinConnectionString(splitConnectionString(parts.options));
    if (!options.empty()) {
        if (!text.empty()) text.push_back(';');
        text += options;
    }
    return text;
}

std::string maskConnectionStringPasswords(const std::string& text) {
    std::string result;
    // Offset up to which text is already in result. Pairs come in ascending order, so it never
    // passes the next value's begin. In "UID=a;PWD=b;X=1" the password begins at 10: the first ten
    // characters are copied, the mask is added, copied becomes 11, and the final append brings
    // ";X=1".
    std::size_t copied = 0;
    for (const PairSpan& pair : scanPairs(text)) {
        if (!pair.hasValue) continue;
        const ValueSpan& value = pair.value;
        if (isPasswordKey(pair.key)) {
            if (value.value.empty()) continue;
            result.append(text, copied, value.begin - copied);
            result.append(kPasswordMask);
            copied = value.end;
        } else if (value.enclosure != 0) {
            // The recursion works on the decoded value, in which doubled closers are single again.
            // It ends because each level has lost at least its opening character.
            const std::string masked = maskConnectionStringPasswords(value.value);
            // Without a change the original characters are left to be copied later, so enclosing
            // again cannot alter how they were written.
            if (masked == value.value) continue;
            result.append(text, copied, value.begin - copied);
            result.append(enclosed(masked, value.enclosure));
            // Goes on after the closing character, so text between it and the ";" is kept. Without
            // the limit an unclosed enclosure would give size + 1, and the final append would
            // throw.
            copied = std::min(text.size(), value.contentEnd + 1);
        }
    }
    result.append(text, copied, std::string::npos);
    return result;
}

std::string composeMaskedConnectionString(const ConnectionStringParts& parts) {
    // Masks the finished text rather than the fields, so password pairs written in options are
    // reached as well.
    return maskConnectionStringPasswords(composeConnectionString(parts));
}

std::string maskMessagePasswords(std::string message) {
    // Each turn moves this forward before it can continue, which is what ends the loop when a key
    // is not a password or its value is empty.
    std::size_t searchFrom = 0;
    while (true) {
        const std::size_t equals = message.find('=', searchFrom);
        if (equals == std::string::npos) break;
        std::size_t keyEnd = equals;
        while (keyEnd > 0 && isBlank(message[keyEnd - 1])) --keyEnd;
        std::size_t keyBegin = keyEnd;
        while (keyBegin > 0 && isKeyCharacter(message[keyBegin - 1])) --keyBegin;
        searchFrom = equals + 1;
        if (!isPasswordKey(std::string_view(message).substr(keyBegin, keyEnd - keyBegin))) continue;
        // A plain value runs to the next ";" or the end of the message: in "Failed (PWD=abc) for
        // x" the mask replaces "abc) for x".
        const ValueSpan value = readValue(message, equals + 1);
        if (value.value.empty()) continue;
        message.replace(value.begin, value.end - value.begin, kPasswordMask);
        // The replacement has shifted the text, so the search resumes right behind the mask and
        // not at the old value.end.
        searchFrom = value.begin + kPasswordMask.size();
    }
    return message;
}

}  // namespace platform
