/*
 * Stores the cells of a single result column row by row and converts them on reading to text or to
 * a whole number, whatever the column's kind. Each append adds one value to the storage of its
 * kind and counts the row, so a row number serves as the index into values and null marks alike. A
 * null is marked first and then appended as a placeholder value, which keeps that indexing intact.
 * The readers ask isNull() before they touch a stored value, so a placeholder is not handed out as
 * data.
 */
#include "platform/odbc/ResultColumn.h"

#include "platform/odbc/OdbcError.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

ResultColumn::ResultColumn(std::string name, Kind kind) : name_(std::move(name)), kind_(kind) {}

// Values live in narrow_ or in wide_, not in both: the first value outside 32 bits moves the
// earlier ones over, and from then on small values go to wide_ too. After 1 and 2, appending
// 3000000000 leaves wide_ with 1, 2, 3000000000 and narrow_ released. integer() depends on this
// when it picks the array by whether wide_ is empty.
void ResultColumn::appendInteger(std::int64_t value) {
    if (wide_.empty() && value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
        narrow_.push_back(static_cast<std::int32_t>(value));
    } else {
        if (wide_.empty()) {
            for (std::size_t row = 0; row < narrow_.size(); ++row) wide_.push_back(narrow_[row]);
            narrow_.release();
        }
        wide_.push_back(value);
    }
    ++rows_;
}

void ResultColumn::appendReal(double value) {
    reals_.push_back(value);
    ++rows_;
}

void ResultColumn::appendText(std::string_view value) {
    arena_.append(value.data(), value.size());
    textEnds_.push_back(arena_.size());
    ++rows_;
}

// Has to run before the row is counted, since rows_ is then still the index of the null row. A
// first null at row 3 pads three false marks and adds true as the fourth.
void ResultColumn::markNull() {
    // Rows after the last null need no mark: a row beyond the marks is not null.
    nulls_.resize(rows_, false);
    nulls_.push_back(true);
}

void ResultColumn::appendNull() {
    markNull();
    // Keep the value vectors aligned with the rows; the stored value is never read.
    switch (kind_) {
        case Kind::Integer: appendInteger(0); break;
        case Kind::Real: appendReal(0); break;
        case Kind::Text: appendText({}); break;
    }
}

void ResultColumn::shrinkToFit() {
    if (!nulls_.empty()) nulls_.resize(rows_, false);
    narrow_.shrinkToFit();
    wide_.shrinkToFit();
    reals_.shrinkToFit();
    arena_.shrinkToFit();
    textEnds_.shrinkToFit();
}

bool ResultColumn::isNull(std::size_t row) const { return row < nulls_.size() && nulls_[row]; }

std::string ResultColumn::text(std::size_t row) const {
    if (isNull(row)) return {};
    switch (kind_) {
        case Kind::Integer: return std::to_string(integer(row));
        case Kind::Real: {
            char buffer[32];
            // Fifteen significant digits let 0.1 read as "0.1" and not with binary rounding digits
            // behind it; sign, point and exponent still fit the buffer.
            int n = std::snprintf(buffer, sizeof buffer, "%.15g", reals_[row]);
            return std::string(buffer, static_cast<std::size_t>(n));
        }
        case Kind::Text: {
            // A text starts where the previous row's ended: "ab", "" and "cde" give the ends 2, 2
            // and 5, so row 2 spans bytes 2 to 5.
            std::uint64_t begin = row == 0 ? 0 : textEnds_[row - 1];
            return std::string(arena_.data() + begin, textEnds_[row] - begin);
        }
    }
    return {};
}

std::string_view ResultColumn::textView(std::size_t row, std::string& scratch) const {
    if (kind_ == Kind::Text) {
        if (isNull(row)) return {};
        std::uint64_t begin = row == 0 ? 0 : textEnds_[row - 1];
        return std::string_view(arena_.data() + begin, textEnds_[row] - begin);
    }
    scratch = text(row);
    return scratch;
}

std::int64_t ResultColumn::integer(std::size_t row) const {
    if (isNull(row)) return 0;
    switch (kind_) {
        case Kind::Integer: return wide_.empty() ? narrow_[row] : wide_[row];
        case Kind::Real: return static_cast<std::int64_t>(std::trunc(reals_[row]));
        case Kind::Text: {
            std::string value = text(row);
            std::string_view trimmed(value);
            while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
            while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.remove_suffix(1);
            // from_chars takes a minus sign but no plus sign.
            if (!trimmed.empty() && trimmed.front() == '+') trimmed.remove_prefix(1);
            std::int64_t result = 0;
            auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), result);
            // The end check turns down text with a rest, such as "12x", which from_chars would
            // read as 12; a number beyond 64 bits fails through the error code.
            if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) {
                throw OdbcError("'" + value + "' is not a valid integer value");
            }
            return result;
        }
    }
    return 0;
}

}  // namespace platform
