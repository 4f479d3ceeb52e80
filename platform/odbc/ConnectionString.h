#pragma once
// The one grammar of a BioStar connection string, used to take a string apart into the
// builder's fields, to put it together again, and to mask its passwords wherever it is
// shown, logged or repeated in a driver's message. No Qt: tested on its own.
//
// Grammar (as SQLDriverConnect reads it, with the quoted values that an ADO string may
// hold): pairs "key=value" separated by ";". A key is compared without regard to letter
// case, blanks around it dropped. A value is one of:
//   - in braces "{...}": ";" and "=" are plain characters inside, "}}" stands for "}";
//   - in double or single quotes: the same, the quote doubled standing for itself;
//   - plain: up to the next ";", blanks around it dropped.
// Text between a closing brace or quote and the next ";" belongs to no value. When a key
// appears twice the first one counts, as it does for the driver. A password is the value of
// a key "PWD" or "Password", nothing else ("MyPassword" is another key).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct ConnectionStringPair {
    std::string key;    // as written, blanks around it dropped
    std::string value;  // enclosure removed, doubled closing characters undone
    bool operator==(const ConnectionStringPair&) const = default;
};

struct ConnectionStringParts {
    std::string driver;      // DRIVER: an installed driver's name (braces not included)
    std::string dataSource;  // DSN: a configured data source; used only when driver is empty
    std::string server;      // SERVER
    std::string database;    // DATABASE (also read from "Initial Catalog")
    std::string user;        // UID (also read from "User ID", "User")
    std::string password;    // PWD (also read from "Password")
    // Every other pair, in the order written, as a connection string of its own.
    std::string options;
    bool operator==(const ConnectionStringParts&) const = default;
};

// True for the keys whose value is a password: "PWD" and "Password", any letter case,
// blanks around them ignored.
bool isPasswordKey(std::string_view key);

// Splits a connection string into its pairs, in order. Empty pieces (";;", a trailing ";")
// are dropped; a piece without "=" is a key with an empty value; an unclosed enclosure runs
// to the end of the text.
std::vector<ConnectionStringPair> splitConnectionString(const std::string& text);

// A value as it must be written: in braces, with "}" doubled, when it holds ";", "{" or "}",
// starts with a quote, or starts or ends with a blank; as it is otherwise.
std::string quoteConnectionValue(const std::string& value);

// Pairs back to text, "key=value" joined by ";" (no trailing ";").
std::string joinConnectionString(const std::vector<ConnectionStringPair>& pairs);

// The builder's fields from a string. Of DRIVER and DSN only the first one written is taken
// (the driver ignores the other); the other, and any later repeat of a field's key, is
// dropped. Everything else goes to options, repeats included.
ConnectionStringParts parseConnectionString(const std::string& text);

// The fields as one string: DRIVER={...} or DSN=..., then SERVER, DATABASE, UID, PWD (each
// only when not empty), then the options. The driver's name is always written in braces, as
// driver names usually hold blanks. The password is included.
std::string composeConnectionString(const ConnectionStringParts& parts);

// The string with every non-empty password value replaced by asterisks and everything
// else kept byte for byte. An enclosed value that is not a password may itself be a
// connection string (an ADO string keeps the ODBC string in "Extended Properties"): its
// passwords are masked too.
std::string maskConnectionStringPasswords(const std::string& text);

// The same fields composed with their passwords masked, for showing.
std::string composeMaskedConnectionString(const ConnectionStringParts& parts);

// A driver's message may repeat the connection string inside other text: every
// "<password key>=<value>" in it, the key being the word right before "=", has its
// value (read as the grammar reads a value) masked.
std::string maskMessagePasswords(std::string message);

}  // namespace platform
