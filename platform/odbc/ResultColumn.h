#pragma once
// One column of a fetched result, kept compact: whole numbers as 32-bit values until one
// needs 64 bits, texts in one shared buffer with an end offset per row, and a null mark
// only once a null has been seen. A million-row result thus costs a few bytes per cell.
#include "platform/odbc/GrowableArray.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ResultColumn {
public:
    enum class Kind { Integer, Real, Text };

    ResultColumn(std::string name, Kind kind);

    const std::string& name() const { return name_; }
    Kind kind() const { return kind_; }
    std::size_t size() const { return rows_; }

    void appendInteger(std::int64_t value);
    void appendReal(double value);
    void appendText(std::string_view value);
    void appendNull();
    // Releases spare capacity once every row is in.
    void shrinkToFit();

    bool isNull(std::size_t row) const;
    // NULL reads as empty text; numbers read in decimal.
    std::string text(std::size_t row) const;
    // The same without copying a text column's value; other kinds are formatted into
    // scratch. The view lasts until the column or scratch changes.
    std::string_view textView(std::size_t row, std::string& scratch) const;
    // NULL reads as 0; a text is parsed as a whole decimal number (blanks around it are
    // allowed) and throws OdbcError when it is not one.
    std::int64_t integer(std::size_t row) const;

private:
    void markNull();

    std::string name_;
    Kind kind_;
    std::size_t rows_ = 0;
    GrowableArray<std::int32_t> narrow_;
    GrowableArray<std::int64_t> wide_;  // used instead of narrow_ once a value needs 64 bits
    GrowableArray<double> reals_;
    GrowableArray<char> arena_;
    GrowableArray<std::uint64_t> textEnds_;
    std::vector<bool> nulls_;  // empty until the first null
};

}  // namespace platform
