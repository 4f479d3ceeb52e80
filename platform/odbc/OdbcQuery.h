#pragma once
// A query on the BioStar connection that behaves like a static cursor: open() runs the
// statement and fetches the whole result before the first row is handed out, so rowCount()
// is known at once (open(wait) does that on a thread of its own, so that the caller's thread
// can keep a window alive meanwhile); rows are then read forward, columns by name or index as text or as
// integer, whatever type the driver reports for them.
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
// Texts come back byte for byte as the driver gives them: blanks at either end kept, 8-bit
// bytes untouched, of any length and any declared type (VARCHAR(n), TEXT, VARCHAR(MAX)).
// Parameters go out as 64-bit integers so that unsigned 32-bit values from 2^31 up stay
// right. The fetched rows are kept compact, and past a few megabytes in a temporary file
// without a name (see ResultSpool.h), so memory does not grow with the result.
#include "platform/odbc/ResultSpool.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class OdbcConnection;
class OdbcHandle;

class OdbcQuery {
public:
    explicit OdbcQuery(OdbcConnection& connection);
    ~OdbcQuery();
    OdbcQuery(const OdbcQuery&) = delete;
    OdbcQuery& operator=(const OdbcQuery&) = delete;

    // The statement, built line by line; each line ends with a line break.
    void clearSql();
    void addLine(std::string_view line);
    const std::string& sql() const { return sql_; }

    // Sets a named parameter (":NAME" in the statement, given here without the colon).
    // Setting it again replaces the value. Parameters are kept until clearSql().
    void setParameter(const std::string& name, std::int64_t value);

    // Runs the statement and fetches every row; throws OdbcError with the driver's text
    // (or with what went wrong with the temporary file). The connection must be open. An
    // open query is closed first. The statement is done with when open() returns: the rows
    // stay readable after the connection closes.
    void open();
    // What open(wait) does while the statement runs and its rows are fetched on a thread of
    // its own: goOn is called on the calling thread about every `every` with the rows
    // fetched so far (0 while the statement itself runs), and says whether to go on.
    struct Wait {
        std::chrono::milliseconds every;
        std::function<bool(std::int64_t rowsRead)> goOn;
    };
    // open() that keeps the calling thread free for the caller's own work (a window's
    // events). Returns false, the query closed, when goOn said no: the driver's call in
    // progress is then cut short (see PeerCallWatch.h) and nothing of the result is kept.
    // goOn is not called again once it has said no, nor after the read has ended.
    bool open(const Wait& wait);
    // Has the driver prepare the statement and describe its result without running it: a
    // table or column the database lacks fails here with the driver's text (OdbcError), and
    // nothing is read. The query stays closed.
    void prepare();
    void close();
    bool isOpen() const { return open_; }

    std::size_t rowCount() const { return rowCount_; }
    void first();
    bool eof() const { return current_ >= rowCount_; }
    void next();

    // Column index by name, without regard to letter case; -1 when the result has none.
    int columnIndex(std::string_view name) const;

    // Values of the current row. A name the result lacks throws OdbcError.
    std::string text(std::string_view column) const;
    std::int64_t integer(std::string_view column) const;
    bool isNull(std::string_view column) const;

    // The same by column index, for readers that look the index up once.
    std::string text(int column) const { return std::string(textView(column)); }
    // The text without copying it; valid until the query moves to another row or closes.
    std::string_view textView(int column) const;
    std::int64_t integer(int column) const;

    // A result larger than this many bytes waits in the temporary file; the default is
    // ResultSpool::kDefaultMemoryBound. Takes effect at the next open().
    void setMemoryBound(std::size_t bytes) { memoryBound_ = bytes; }

    // How the driver's columns are kept: whole numbers as 64-bit integers, texts (also dates
    // and the like) as the driver's bytes, decimal and floating-point numbers as the driver's
    // text (read as integer, they are cut toward zero), binary values as their bytes.
    enum class ColumnKind : std::uint8_t { Integer, Text, Number, Binary };

private:
    struct Column {
        std::string name;
        ColumnKind kind;
    };
    struct ReadProgress;

    OdbcHandle prepared(std::vector<std::int64_t>& values);
    // Runs the statement and fetches every row into the spool (open's work, on whichever
    // thread does it).
    void read(ReadProgress& progress);
    int requireColumn(std::string_view name) const;
    const SpoolCell& cell(int column) const;

    OdbcConnection& connection_;
    std::string sql_;
    std::vector<std::pair<std::string, std::int64_t>> parameters_;
    std::vector<Column> columns_;
    std::unique_ptr<ResultSpool> spool_;
    std::size_t memoryBound_ = ResultSpool::kDefaultMemoryBound;
    std::size_t rowCount_ = 0;
    std::size_t current_ = 0;
    bool open_ = false;
    // Integer values formatted for textView(), one per column.
    mutable std::vector<std::string> formatted_;
};

}  // namespace platform
