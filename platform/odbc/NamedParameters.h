#pragma once
// The statements are written with named parameters (":LASTID"); ODBC knows only "?" markers,
// bound by position. This finds the names in a statement's text, outside quoted texts,
// quoted names and comments, and writes the text with each one replaced.
//
// Usage:
//   auto positional = platform::replaceNamedParameters("WHERE a > :LASTID AND b = ':x'",
//                                                      [](std::string_view) { return std::string("?"); });
//   // positional.text == "WHERE a > ? AND b = ':x'", positional.names == {"LASTID"}
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RewrittenStatement {
    std::string text;
    // The parameter names in the order they appear, without the colon; a name used twice
    // appears twice.
    std::vector<std::string> names;
};

// A parameter is ":" followed by a letter or "_" and then letters, digits and "_", where the
// ":" does not follow another ":" or a letter, digit or "_" (so "a::b" and "10:30" are left
// alone). Texts in '...', names in "..." or [...], "--" comments up to the line end and
// "/* */" comments are copied unchanged.
RewrittenStatement replaceNamedParameters(std::string_view sql,
                                          const std::function<std::string(std::string_view name)>& replacement);

}  // namespace platform
