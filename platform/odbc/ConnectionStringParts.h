#pragma once
// An ODBC connection string taken apart into the fields of the connection string builder and
// put together again. No Qt: this is the builder's whole grammar, tested on its own.
//
// Grammar (as SQLDriverConnect reads it): pairs "key=value" separated by ";"; keys compared
// without regard to letter case and surrounding blanks; a value either plain (up to the next
// ";", surrounding blanks dropped) or in braces "{...}", inside which ";" and "=" are plain
// characters and "}}" stands for one "}". When a key appears twice the first one counts, as
// it does for the driver.
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct ConnectionStringPair {
    std::string key;    // as written, blanks around it dropped
    std::string value;  // braces removed, "}}" undone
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

// Splits a connection string into its pairs, in order. Empty pieces (";;", a trailing ";")
// are dropped; a piece without "=" is a key with an empty value; an unclosed brace runs to
// the end of the text.
std::vector<ConnectionStringPair> splitConnectionString(const std::string& text);

// A value as it must be written: in braces, with "}" doubled, when it holds ";", "{" or "}",
// or starts or ends with a blank; as it is otherwise.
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

// The same string with every non-empty password (the field, and a PWD or Password pair among
// the options) replaced by asterisks, for showing it.
std::string composeMaskedConnectionString(const ConnectionStringParts& parts);

}  // namespace platform
