/*
 * Walks the statement once from left to right, taking a quoted part, a comment, a parameter or a
 * single character at each step. Text is not copied until a parameter is met: the stretch before
 * it is then appended, followed by whatever the callback returns for the name, and the rest is
 * added at the end. The callback runs once for each occurrence, in text order.
 */
#include "platform/odbc/NamedParameters.h"

namespace platform {

namespace {

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The end of a quoted part that starts at `at` with `open`; a doubled closing character
// inside stays part of it. An unclosed quote runs to the end of the text.
std::size_t quotedEnd(std::string_view sql, std::size_t at, char close) {
    for (std::size_t i = at + 1; i < sql.size(); ++i) {
        if (sql[i] != close) continue;
        // In 'it''s' the doubled quote is skipped as a pair, so the part ends after the last
        // quote.
        if (i + 1 < sql.size() && sql[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return sql.size();
}

}  // namespace

RewrittenStatement replaceNamedParameters(std::string_view sql,
                                          const std::function<std::string(std::string_view name)>& replacement) {
    RewrittenStatement result;
    result.text.reserve(sql.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        std::size_t end = i + 1;
        if (c == '\'' || c == '"') {
            end = quotedEnd(sql, i, c);
        } else if (c == '[') {
            end = quotedEnd(sql, i, ']');
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            end = sql.find('\n', i);
            end = end == std::string_view::npos ? sql.size() : end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == ':' && i + 1 < sql.size() && isNameStart(sql[i + 1]) &&
                   (i == 0 || (sql[i - 1] != ':' && !isNameChar(sql[i - 1])))) {
            end = i + 2;
            while (end < sql.size() && isNameChar(sql[end])) ++end;
            // For "a > :ID", i is 4 and end is 7: "a > " is copied, the name is "ID", and copying
            // resumes at 7.
            const std::string_view name = sql.substr(i + 1, end - i - 1);
            result.text.append(sql.substr(copied, i - copied));
            result.text.append(replacement(name));
            result.names.emplace_back(name);
            copied = end;
        }
        i = end;
    }
    result.text.append(sql.substr(copied));
    return result;
}

}  // namespace platform
