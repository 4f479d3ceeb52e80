#pragma once
// A query on the BioStar connection that behaves like a static cursor: open() runs the
// statement and fetches the whole result (in blocks) before the first row is handed out,
// so rowCount() is known at once; rows are then read forward, columns by name as text or
// as integer, whatever type the driver reports for them.
//
// Usage:
//   platform::OdbcQuery query(connection);          // connection opened by the caller
//   query.addLine("SELECT nEventIdn, sName FROM TB_EVENT_DATA");
//   query.addLine("WHERE nEventIdn > :LASTID");
//   query.setParameter("LASTID", 4000000000LL);      // name without the colon
//   query.open();                                   // throws platform::OdbcError
//   for (query.first(); !query.eof(); query.next()) {
//       long long code = query.integer("nEventIdn");
//       std::string name = query.text("sName");     // NULL reads as ""
//   }
//   query.close();
//
// Parameters go out as 64-bit integers so that unsigned 32-bit values from 2^31 up stay
// right. Text columns should have a bounded size (VARCHAR(n) below 8000): an unbounded
// column makes the driver library fetch one row at a time with a huge buffer.
#include "platform/odbc/ResultColumn.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class OdbcConnection;

class OdbcQuery {
public:
    explicit OdbcQuery(OdbcConnection& connection);

    // The statement, built line by line; each line ends with a line break.
    void clearSql();
    void addLine(std::string_view line);
    const std::string& sql() const { return sql_; }

    // Sets a named parameter (":NAME" in the statement, given here without the colon).
    // Setting it again replaces the value. Parameters are kept until clearSql().
    void setParameter(const std::string& name, std::int64_t value);

    // Runs the statement and fetches every row; throws OdbcError with the driver's text.
    // The connection must be open. An open query is closed first.
    void open();
    void close();
    bool isOpen() const { return open_; }

    std::size_t rowCount() const { return rowCount_; }
    void first() { current_ = 0; }
    bool eof() const { return current_ >= rowCount_; }
    void next() {
        if (current_ < rowCount_) ++current_;
    }
    std::size_t currentRow() const { return current_; }

    // Column index by name, without regard to letter case; -1 when the result has none.
    int columnIndex(std::string_view name) const;
    const std::vector<ResultColumn>& columns() const { return columns_; }

    // Values of the current row. A name the result lacks throws OdbcError.
    std::string text(std::string_view column) const;
    std::int64_t integer(std::string_view column) const;
    bool isNull(std::string_view column) const;

    // The same by column index, for readers that look the index up once.
    std::string text(int column) const { return columns_.at(column).text(current_); }
    std::int64_t integer(int column) const { return columns_.at(column).integer(current_); }

private:
    const ResultColumn& column(std::string_view name) const;
    void fetchAll();

    OdbcConnection& connection_;
    std::string sql_;
    std::vector<std::pair<std::string, std::int64_t>> parameters_;
    std::vector<ResultColumn> columns_;
    std::size_t rowCount_ = 0;
    std::size_t current_ = 0;
    bool open_ = false;
};

}  // namespace platform
