#include "platform/odbc/OdbcQuery.h"

#include "platform/AsciiText.h"

#include "platform/PeerCallWatch.h"
#include "platform/Termination.h"
#include "platform/odbc/NamedParameters.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcHandle.h"
#include "platform/odbc/OdbcNative.h"
#include "platform/odbc/SqliteDriver.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

namespace {

using ColumnKind = OdbcQuery::ColumnKind;

// Rows per block fetch, and the memory the bound buffers of one block may take: large enough
// that the cost of a call vanishes, small enough to stay out of the memory figures.
constexpr std::size_t kMaxBlockRows = 1024;
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// A text or binary column declared larger than this (in characters), or without a size
// (TEXT, VARCHAR(MAX)), is bound with a buffer of kUnboundedWidth bytes instead of its
// declared size: a buffer of that size for every row of a block would be huge, and some
// drivers fill it to its end on every row. Most such values are short; one that does not fit
// widens its column's buffer (up to kWidestBound bytes, beyond which the column is read per
// row in pieces) and the statement runs again.
constexpr SQLULEN kLongAbove = 4000;
constexpr SQLLEN kUnboundedWidth = 256;
constexpr SQLLEN kWidestBound = 64 * 1024;
// A character may take up to four bytes once the driver has turned it into UTF-8.
constexpr SQLLEN kBytesPerCharacter = 4;
// Room for a decimal or floating-point number as text.
constexpr SQLLEN kNumberWidth = 64;
// The first piece of a long value is small, since most values are; the next ones are not.
constexpr SQLLEN kFirstPiece = 256;
constexpr SQLLEN kNextPiece = 64 * 1024;

struct FetchColumn {
    std::string name;
    ColumnKind kind = ColumnKind::Text;
    SQLSMALLINT cType = SQL_C_CHAR;
    bool isLong = false;  // read per row in pieces with SQLGetData
    SQLLEN width = 0;     // bytes of one bound value, with the terminating NUL of a text
    std::vector<SQLBIGINT> integers;
    std::unique_ptr<char[]> bytes;
    std::vector<SQLLEN> indicators;
    std::string longValue;
};

ColumnKind kindOf(SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits, bool isUnsigned) {
    switch (type) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER: return ColumnKind::Integer;
        // An unsigned 64-bit value may not fit a signed one; its text is kept instead.
        case SQL_BIGINT: return isUnsigned ? ColumnKind::Number : ColumnKind::Integer;
        case SQL_DECIMAL:
        case SQL_NUMERIC: return digits == 0 && size > 0 && size <= 18 ? ColumnKind::Integer : ColumnKind::Number;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE: return ColumnKind::Number;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: return ColumnKind::Binary;
        default: return ColumnKind::Text;
    }
}

std::vector<FetchColumn> describeColumns(const OdbcHandle& statement) {
    SQLSMALLINT count = 0;
    odbcCheck(SQLNumResultCols(statement.get(), &count), statement, "to describe the result");
    std::vector<FetchColumn> columns(static_cast<std::size_t>(std::max<SQLSMALLINT>(count, 0)));
    for (SQLUSMALLINT number = 1; number <= columns.size(); ++number) {
        FetchColumn& column = columns[number - 1];
        std::vector<SQLCHAR> name(256);
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLRETURN rc = SQLDescribeCol(statement.get(), number, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                      &nameLength, &type, &size, &digits, &nullable);
        if (SQL_SUCCEEDED(rc) && nameLength >= static_cast<SQLSMALLINT>(name.size())) {
            name.resize(static_cast<std::size_t>(nameLength) + 1);
            rc = SQLDescribeCol(statement.get(), number, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                &nameLength, &type, &size, &digits, &nullable);
        }
        odbcCheck(rc, statement, "to describe a column of the result");
        column.name.assign(
            reinterpret_cast<const char*>(name.data()),
            std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(nameLength, 0)), name.size() - 1));
        SQLLEN isUnsigned = SQL_FALSE;
        if (type == SQL_BIGINT) {
            SQLColAttribute(statement.get(), number, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
        }
        column.kind = kindOf(type, size, digits, isUnsigned == SQL_TRUE);
        switch (column.kind) {
            case ColumnKind::Integer:
                column.cType = SQL_C_SBIGINT;
                column.width = sizeof(SQLBIGINT);
                break;
            case ColumnKind::Number:
                column.cType = SQL_C_CHAR;
                column.width = kNumberWidth;
                break;
            case ColumnKind::Text:
            case ColumnKind::Binary: {
                column.cType = column.kind == ColumnKind::Text ? SQL_C_CHAR : SQL_C_BINARY;
                const bool unbounded = type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR ||
                                       type == SQL_LONGVARBINARY || size == 0 || size > kLongAbove;
                const SQLLEN terminator = column.kind == ColumnKind::Text ? 1 : 0;
                if (unbounded)
                    column.width = kUnboundedWidth + terminator;
                else
                    column.width = column.kind == ColumnKind::Text ? static_cast<SQLLEN>(size) * kBytesPerCharacter + 1
                                                                   : static_cast<SQLLEN>(size);
                break;
            }
        }
    }
    return columns;
}

// A read stopped by its caller (OdbcQuery::open with a wait that said no more).
struct ReadStopped {};

// Runs one call to the driver that may wait for the server, under the connection's watch:
// a call that failed because it was cut short for a request to end the program throws
// Interrupted, one given up for want of an answer throws OdbcError saying so, one stopped
// by the caller ReadStopped, whatever the driver made of it.
template <class Call>
SQLRETURN watched(const OdbcConnection& connection, PeerCallWatch& watch, const OdbcHandle& statement, Call&& call) {
    const SQLRETURN rc = watch.watched(std::forward<Call>(call), [&statement] { SQLCancel(statement.get()); });
    // A call that got its answer before the cancel reached it stands.
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return rc;
    switch (watch.ending()) {
        case PeerCallWatch::Ending::Answered: return rc;
        case PeerCallWatch::Ending::Terminated: throw Interrupted();
        case PeerCallWatch::Ending::NoAnswer: throw OdbcError(connection.noAnswerMessage());
        case PeerCallWatch::Ending::Stopped: throw ReadStopped();
    }
    return rc;
}

// The connection and its watch, for the calls that may wait for the server.
struct Watched {
    const OdbcConnection& connection;
    PeerCallWatch& watch;
    template <class Call>
    SQLRETURN operator()(const OdbcHandle& statement, Call&& call) const {
        return watched(connection, watch, statement, std::forward<Call>(call));
    }
};

void execute(const Watched& watch, const OdbcHandle& statement) {
    const SQLRETURN rc = watch(statement, [&] { return SQLExecute(statement.get()); });
    // A statement that touches no row reports no data; it ran all the same.
    if (rc == SQL_NO_DATA) return;
    odbcCheck(rc, statement, "to run the statement");
}

std::int64_t parseInteger(std::string_view text, bool allowFraction) {
    std::string_view number = text;
    while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) number.remove_prefix(1);
    while (!number.empty() && (number.back() == ' ' || number.back() == '\t')) number.remove_suffix(1);
    if (number.size() > 1 && number.front() == '+') number.remove_prefix(1);
    const char* const end = number.data() + number.size();
    std::int64_t value = 0;
    auto whole = std::from_chars(number.data(), end, value);
    if (!number.empty() && whole.ec == std::errc() && whole.ptr == end) return value;
    if (allowFraction && !number.empty()) {
        double real = 0;
        auto fraction = std::from_chars(number.data(), end, real);
        if (fraction.ec == std::errc() && fraction.ptr == end && std::isfinite(real) && real > -9.2e18 &&
            real < 9.2e18) {
            return static_cast<std::int64_t>(std::trunc(real));
        }
    }
    throw OdbcError("'" + std::string(text) + "' is not a valid integer value");
}

// Reads one value of the current row with SQLGetData, in pieces until the driver has given
// all of it.
void readInPieces(const Watched& watch, const OdbcHandle& statement, SQLUSMALLINT number, FetchColumn& column,
                  std::vector<char>& piece, SpoolCell& cell) {
    cell.null = false;
    cell.integer = 0;
    cell.bytes = {};
    if (column.kind == ColumnKind::Integer) {
        SQLBIGINT value = 0;
        SQLLEN indicator = 0;
        odbcCheck(
            watch(statement,
                  [&] { return SQLGetData(statement.get(), number, SQL_C_SBIGINT, &value, sizeof value, &indicator); }),
            statement, "to read a value");
        cell.null = indicator == SQL_NULL_DATA;
        cell.integer = cell.null ? 0 : value;
        return;
    }
    const SQLLEN terminator = column.cType == SQL_C_CHAR ? 1 : 0;
    column.longValue.clear();
    SQLLEN size = kFirstPiece;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = watch(statement, [&] {
            return SQLGetData(statement.get(), number, column.cType, piece.data(), size, &indicator);
        });
        if (rc == SQL_NO_DATA) break;
        odbcCheck(rc, statement, "to read a long value");
        if (indicator == SQL_NULL_DATA) {
            cell.null = true;
            return;
        }
        const SQLLEN room = size - terminator;
        const bool lengthKnown = indicator != SQL_NO_TOTAL && indicator >= 0;
        if (lengthKnown && indicator <= room) {
            column.longValue.append(piece.data(), static_cast<std::size_t>(indicator));
            break;
        }
        if (rc == SQL_SUCCESS) throw OdbcError("The ODBC driver gave a value without its length.");
        // A full piece; the rest follows.
        column.longValue.append(piece.data(), static_cast<std::size_t>(room));
        if (lengthKnown) column.longValue.reserve(column.longValue.size() + static_cast<std::size_t>(indicator - room));
        size = kNextPiece;
    }
    cell.bytes = column.longValue;
}

void setAttribute(const OdbcHandle& statement, SQLINTEGER attribute, SQLPOINTER value) {
    odbcCheck(SQLSetStmtAttr(statement.get(), attribute, value, 0), statement, "to set up the fetch");
}

// A bound column's value that did not fit its buffer, and the bytes it needs when the driver
// said (0 when not).
struct Overflow {
    std::size_t column;
    SQLLEN needed;
};

// Fetches every row of the executed statement into the spool. Returns the bound column whose
// value did not fit its buffer (the rows are then incomplete), or nothing.
std::optional<Overflow> fetchRows(const Watched& watch, const OdbcHandle& statement, std::vector<FetchColumn>& columns,
                                  ResultSpool& spool, std::atomic<std::int64_t>& rowsRead,
                                  const std::atomic<bool>& stopRequested) {
    // Columns from the first long one on are read with SQLGetData, which every driver allows
    // after the bound columns, in column order, one row at a time.
    std::size_t firstLong = columns.size();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].isLong) {
            firstLong = i;
            break;
        }
    }
    std::size_t rowBytes = 0;
    for (std::size_t i = 0; i < firstLong; ++i) rowBytes += static_cast<std::size_t>(columns[i].width) + sizeof(SQLLEN);
    SQLULEN blockRows = firstLong < columns.size()
                            ? 1
                            : std::clamp<SQLULEN>(kBlockBytes / std::max<std::size_t>(rowBytes, 1), 1, kMaxBlockRows);

    odbcCheck(SQLFreeStmt(statement.get(), SQL_UNBIND), statement, "to set up the fetch");
    setAttribute(statement, SQL_ATTR_ROW_BIND_TYPE,
                 reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_BIND_BY_COLUMN)));
    if (!SQL_SUCCEEDED(
            SQLSetStmtAttr(statement.get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(blockRows), 0))) {
        blockRows = 1;
        setAttribute(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(blockRows));
    }
    // A driver may take a smaller block than asked for; it says which.
    SQLULEN granted = 0;
    if (SQL_SUCCEEDED(SQLGetStmtAttr(statement.get(), SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr)) && granted >= 1 &&
        granted <= blockRows) {
        blockRows = granted;
    }
    constexpr SQLULEN kNotSaid = ~SQLULEN{0};
    SQLULEN fetched = kNotSaid;
    std::vector<SQLUSMALLINT> status(blockRows, SQL_ROW_SUCCESS);
    setAttribute(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched);
    setAttribute(statement, SQL_ATTR_ROW_STATUS_PTR, status.data());
    // The two point into this function's locals; the statement must not keep them.
    struct Unset {
        const OdbcHandle& statement;
        ~Unset() {
            SQLSetStmtAttr(statement.get(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            SQLSetStmtAttr(statement.get(), SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        }
    } unset{statement};

    for (std::size_t i = 0; i < firstLong; ++i) {
        FetchColumn& column = columns[i];
        column.indicators.assign(blockRows, 0);
        SQLRETURN rc;
        if (column.kind == ColumnKind::Integer) {
            column.integers.assign(blockRows, 0);
            rc = SQLBindCol(statement.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_C_SBIGINT, column.integers.data(),
                            sizeof(SQLBIGINT), column.indicators.data());
        } else {
            column.bytes = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(column.width) * blockRows);
            rc = SQLBindCol(statement.get(), static_cast<SQLUSMALLINT>(i + 1), column.cType, column.bytes.get(),
                            column.width, column.indicators.data());
        }
        odbcCheck(rc, statement, "to bind a column");
    }

    std::vector<SpoolCell> cells(columns.size());
    std::vector<char> piece(firstLong < columns.size() ? static_cast<std::size_t>(kNextPiece) : 0);
    for (;;) {
        // A fetch of millions of rows takes a while: a request to end the program ends it here,
        // before the run has written anything.
        throwIfTerminationRequested();
        if (stopRequested) throw ReadStopped();
        rowsRead = static_cast<std::int64_t>(spool.rows());
        fetched = kNotSaid;
        std::fill(status.begin(), status.end(), static_cast<SQLUSMALLINT>(SQL_ROW_SUCCESS));
        const SQLRETURN rc = watch(statement, [&] { return SQLFetch(statement.get()); });
        if (rc == SQL_NO_DATA) return std::nullopt;
        odbcCheck(rc, statement, "to fetch rows");
        if (fetched == kNotSaid) {
            if (blockRows != 1) throw OdbcError("The ODBC driver did not say how many rows it fetched.");
            fetched = 1;
        }
        for (SQLULEN row = 0; row < fetched && row < blockRows; ++row) {
            if (status[row] == SQL_ROW_NOROW) continue;
            if (status[row] == SQL_ROW_ERROR) {
                throw odbcErrorOf(statement, "The ODBC driver could not read a row of the result.");
            }
            for (std::size_t i = 0; i < firstLong; ++i) {
                const FetchColumn& column = columns[i];
                SpoolCell& cell = cells[i];
                const SQLLEN indicator = column.indicators[row];
                cell.null = indicator == SQL_NULL_DATA;
                if (cell.null) continue;
                if (column.kind == ColumnKind::Integer) {
                    cell.integer = column.integers[row];
                    continue;
                }
                const SQLLEN room = column.width - (column.cType == SQL_C_CHAR ? 1 : 0);
                if (indicator == SQL_NO_TOTAL || indicator < 0) return Overflow{i, 0};
                if (indicator > room) return Overflow{i, indicator};
                cell.bytes = std::string_view(column.bytes.get() + row * static_cast<std::size_t>(column.width),
                                              static_cast<std::size_t>(indicator));
            }
            for (std::size_t i = firstLong; i < columns.size(); ++i) {
                readInPieces(watch, statement, static_cast<SQLUSMALLINT>(i + 1), columns[i], piece, cells[i]);
            }
            spool.append(cells.data());
        }
    }
}

}  // namespace

// How far a read has come, and whether its caller still wants it; shared with the thread
// that waits for it (open with a wait).
struct OdbcQuery::ReadProgress {
    std::atomic<std::int64_t> rows{0};
    std::atomic<bool> stopRequested{false};
};

OdbcQuery::OdbcQuery(OdbcConnection& connection) : connection_(connection) {}

OdbcQuery::~OdbcQuery() = default;

void OdbcQuery::clearSql() {
    close();
    sql_.clear();
    parameters_.clear();
}

void OdbcQuery::addLine(std::string_view line) {
    sql_.append(line);
    sql_.push_back('\n');
}

void OdbcQuery::setParameter(const std::string& name, std::int64_t value) {
    for (auto& parameter : parameters_) {
        if (parameter.first == name) {
            parameter.second = value;
            return;
        }
    }
    parameters_.emplace_back(name, value);
}

// The statement prepared on the open connection, its named parameters turned into markers
// (their values into values, in order) or, for a driver that takes none, into literals.
// The values are bound in place as SQL_C_SBIGINT.
static_assert(sizeof(SQLBIGINT) == sizeof(std::int64_t));

OdbcHandle OdbcQuery::prepared(std::vector<std::int64_t>& values) {
    OdbcConnection::Native& native = connection_.native();
    const RewrittenStatement statementText = replaceNamedParameters(sql_, [&](std::string_view name) {
        auto parameter = std::find_if(parameters_.begin(), parameters_.end(),
                                      [&](const auto& candidate) { return candidate.first == name; });
        if (parameter == parameters_.end()) {
            throw std::logic_error("No value is set for the parameter :" + std::string(name) + ".");
        }
        if (native.valuesInText) return sqlIntegerLiteral(parameter->second);
        values.push_back(parameter->second);
        return std::string("?");
    });

    OdbcHandle statement(SQL_HANDLE_STMT, native.connection.get());
    // The rows are read once, forward, and never changed: said plainly, a driver that can
    // stream such a result needs not keep all of it (one that does not take it keeps its own).
    SQLSetStmtAttr(statement.get(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    SQLSetStmtAttr(statement.get(), SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
    const Watched watch{connection_, *native.watch};
    std::string text = statementText.text;
    odbcCheck(watch(statement,
                    [&] {
                        return SQLPrepare(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()),
                                          static_cast<SQLINTEGER>(text.size()));
                    }),
              statement, "to prepare the statement");
    return statement;
}

void OdbcQuery::prepare() {
    close();
    std::vector<std::int64_t> values;
    const OdbcHandle statement = prepared(values);
    // Some drivers look at the tables only once asked about the result.
    SQLSMALLINT count = 0;
    const Watched watch{connection_, *connection_.native().watch};
    odbcCheck(watch(statement, [&] { return SQLNumResultCols(statement.get(), &count); }), statement,
              "to describe the result");
}

void OdbcQuery::open() {
    close();
    ReadProgress progress;
    read(progress);
}

bool OdbcQuery::open(const Wait& wait) {
    close();
    // Throws for a closed connection before any thread is started.
    PeerCallWatch& watch = *connection_.native().watch;
    ReadProgress progress;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    std::thread reader;
    {
        // The termination signals go to this thread, which looks at them, and never break the
        // reader's waits inside the driver.
        const TerminationSignalsHeld held;
        reader = std::thread([&] {
            try {
                read(progress);
            } catch (const ReadStopped&) {
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
            finished.notify_all();
        });
    }
    const auto stop = [&] {
        progress.stopRequested = true;
        watch.stop();
    };
    // However this ends (also by a wait that throws), the reader has let go of the
    // statement and of this frame before it is left.
    struct Joined {
        std::thread& reader;
        PeerCallWatch& watch;
        std::function<void()> stop;
        ~Joined() {
            if (reader.joinable()) {
                stop();
                reader.join();
            }
            watch.clearStop();
        }
    } joined{reader, watch, stop};

    bool stopped = false;
    std::unique_lock<std::mutex> lock(mutex);
    while (!finished.wait_for(lock, wait.every, [&] { return done; })) {
        if (stopped) continue;
        lock.unlock();
        const bool goOn = wait.goOn(progress.rows.load());
        lock.lock();
        if (!goOn) {
            stopped = true;
            stop();
        }
    }
    lock.unlock();
    reader.join();
    if (stopped) {
        close();
        return false;
    }
    if (failure) {
        close();
        std::rethrow_exception(failure);
    }
    return true;
}

void OdbcQuery::read(ReadProgress& progress) {
    OdbcConnection::Native& native = connection_.native();
    const Watched watch{connection_, *native.watch};
    std::vector<FetchColumn> columns;
    std::unique_ptr<ResultSpool> spool;
    OdbcHandle statement;
    for (;;) {
        std::vector<std::int64_t> values;
        statement = prepared(values);
        std::vector<SQLLEN> valueLengths(values.size(), 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            odbcCheck(
                SQLBindParameter(statement.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_SBIGINT,
                                 SQL_BIGINT, 0, 0, &values[i], sizeof(SQLBIGINT), &valueLengths[i]),
                statement, "to bind a parameter");
        }
        execute(watch, statement);
        // A run again keeps the buffers the last one found too small, widened.
        if (columns.empty()) columns = describeColumns(statement);
        std::vector<SpoolKind> kinds;
        for (const auto& column : columns) {
            kinds.push_back(column.kind == ColumnKind::Integer ? SpoolKind::Integer : SpoolKind::Bytes);
        }
        spool = std::make_unique<ResultSpool>(kinds, memoryBound_);
        const std::optional<Overflow> overflow =
            columns.empty() ? std::nullopt
                            : fetchRows(watch, statement, columns, *spool, progress.rows, progress.stopRequested);
        if (!overflow) break;
        // A value longer than its column's buffer (a TEXT value past the usual, or one longer
        // than its declared size, which SQLite does not hold texts to): the buffer grows to
        // fit it, or the column is read in pieces from now on, and the statement runs again,
        // so that the rows kept all come from one run of it. It runs on a statement of its
        // own: the SQLite driver, run again on the same one, goes on from the row it had
        // reached instead of from the first, and the rows before it would be lost.
        FetchColumn& column = columns[overflow->column];
        const SQLLEN terminator = column.cType == SQL_C_CHAR ? 1 : 0;
        const SQLLEN needed = overflow->needed + terminator;
        if (overflow->needed > 0 && needed <= kWidestBound)
            column.width =
                std::max(static_cast<SQLLEN>(std::bit_ceil(static_cast<std::uint64_t>(needed))), column.width + 1);
        else
            column.isLong = true;
        statement.reset();
    }
    spool->finish();
    // The statement is done with: the rows are all in the spool.
    statement.reset();

    columns_.clear();
    for (const auto& column : columns) columns_.push_back({column.name, column.kind});
    formatted_.assign(columns_.size(), std::string());
    spool_ = std::move(spool);
    rowCount_ = spool_->rows();
    current_ = 0;
    if (rowCount_ > 0) spool_->read();
    open_ = true;
}

void OdbcQuery::close() {
    spool_.reset();
    columns_.clear();
    formatted_.clear();
    rowCount_ = 0;
    current_ = 0;
    open_ = false;
}

void OdbcQuery::first() {
    current_ = 0;
    if (!spool_) return;
    spool_->rewind();
    if (rowCount_ > 0) spool_->read();
}

void OdbcQuery::next() {
    if (current_ >= rowCount_) return;
    ++current_;
    if (current_ < rowCount_) spool_->read();
}

int OdbcQuery::columnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (equalsIgnoringAsciiCase(columns_[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

int OdbcQuery::requireColumn(std::string_view name) const {
    if (eof()) throw std::logic_error("No current record");
    const int index = columnIndex(name);
    if (index < 0) throw std::logic_error("Field '" + std::string(name) + "' not found");
    return index;
}

const SpoolCell& OdbcQuery::cell(int column) const {
    if (eof()) throw std::logic_error("No current record");
    if (column < 0 || static_cast<std::size_t>(column) >= columns_.size()) {
        throw std::logic_error("The result has no column " + std::to_string(column));
    }
    return spool_->cell(static_cast<std::size_t>(column));
}

std::string_view OdbcQuery::textView(int column) const {
    const SpoolCell& value = cell(column);
    if (value.null) return {};
    if (columns_[static_cast<std::size_t>(column)].kind != ColumnKind::Integer) return value.bytes;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value.integer).ptr;
    std::string& formatted = formatted_[static_cast<std::size_t>(column)];
    formatted.assign(digits, end);
    return formatted;
}

std::int64_t OdbcQuery::integer(int column) const {
    const SpoolCell& value = cell(column);
    if (value.null) return 0;
    const ColumnKind kind = columns_[static_cast<std::size_t>(column)].kind;
    if (kind == ColumnKind::Integer) return value.integer;
    return parseInteger(value.bytes, kind == ColumnKind::Number);
}

std::string OdbcQuery::text(std::string_view column) const { return text(requireColumn(column)); }

std::int64_t OdbcQuery::integer(std::string_view column) const { return integer(requireColumn(column)); }

bool OdbcQuery::isNull(std::string_view column) const { return cell(requireColumn(column)).null; }

}  // namespace platform
