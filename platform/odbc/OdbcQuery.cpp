#include "platform/odbc/OdbcQuery.h"

#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"

#include <soci/odbc/soci-odbc.h>
#include <soci/soci.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>

namespace platform {

namespace {

// Rows per fetch: large enough that the per-call cost vanishes, small enough that the
// block buffers stay a few hundred kilobytes.
constexpr std::size_t kBlockRows = 1024;

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// One column's fetch block. Each lives at a fixed address: the library keeps pointers.
struct ColumnBlock {
    soci::data_type type;
    std::vector<long long> integers;
    std::vector<double> reals;
    std::vector<std::tm> dates;
    std::vector<std::string> texts;
    std::vector<soci::indicator> indicators;

    ResultColumn::Kind kind() const {
        switch (type) {
            case soci::dt_integer:
            case soci::dt_long_long:
            case soci::dt_unsigned_long_long: return ResultColumn::Kind::Integer;
            case soci::dt_double: return ResultColumn::Kind::Real;
            default: return ResultColumn::Kind::Text;
        }
    }

    void resize(std::size_t rows) {
        indicators.resize(rows);
        switch (kind()) {
            case ResultColumn::Kind::Integer: integers.resize(rows); break;
            case ResultColumn::Kind::Real: reals.resize(rows); break;
            case ResultColumn::Kind::Text:
                if (type == soci::dt_date)
                    dates.resize(rows);
                else
                    texts.resize(rows);
                break;
        }
    }

    void exchangeInto(soci::statement& statement) {
        switch (kind()) {
            case ResultColumn::Kind::Integer: statement.exchange(soci::into(integers, indicators)); break;
            case ResultColumn::Kind::Real: statement.exchange(soci::into(reals, indicators)); break;
            case ResultColumn::Kind::Text:
                if (type == soci::dt_date)
                    statement.exchange(soci::into(dates, indicators));
                else
                    statement.exchange(soci::into(texts, indicators));
                break;
        }
    }

    std::size_t fetched() const { return indicators.size(); }

    void appendTo(ResultColumn& column) const {
        for (std::size_t row = 0; row < indicators.size(); ++row) {
            if (indicators[row] == soci::i_null) {
                column.appendNull();
                continue;
            }
            switch (kind()) {
                case ResultColumn::Kind::Integer: column.appendInteger(integers[row]); break;
                case ResultColumn::Kind::Real: column.appendReal(reals[row]); break;
                case ResultColumn::Kind::Text:
                    if (type == soci::dt_date) {
                        char buffer[32];
                        std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &dates[row]);
                        column.appendText(std::string_view(buffer, n));
                    } else {
                        column.appendText(texts[row]);
                    }
                    break;
            }
        }
    }
};

// A text column without a bounded size (or one the library treats as unbounded) makes
// the library fetch one row at a time with a buffer of that size; fetch blocks of one row
// then, so no block of such buffers is ever allocated.
bool hasUnboundedText(soci::statement& statement, int columnCount) {
    auto* backend = static_cast<soci::odbc_statement_backend*>(statement.get_backend());
    for (int i = 1; i <= columnCount; ++i) {
        SQLCHAR name[256];
        SQLSMALLINT nameLength = 0, dataType = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        SQLRETURN rc = SQLDescribeCol(backend->hstmt_, static_cast<SQLUSMALLINT>(i), name, sizeof name, &nameLength,
                                      &dataType, &size, &decimals, &nullable);
        if (!SQL_SUCCEEDED(rc)) continue;
        bool text = dataType == SQL_CHAR || dataType == SQL_VARCHAR || dataType == SQL_LONGVARCHAR ||
                    dataType == SQL_WCHAR || dataType == SQL_WVARCHAR || dataType == SQL_WLONGVARCHAR;
        if (text && (size == 0 || size >= static_cast<SQLULEN>(soci::details::ODBC_MAX_COL_SIZE))) return true;
    }
    return false;
}

}  // namespace

OdbcQuery::OdbcQuery(OdbcConnection& connection) : connection_(connection) {}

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

void OdbcQuery::open() {
    close();
    try {
        fetchAll();
    } catch (...) {
        columns_.clear();
        rowCount_ = 0;
        rethrowAsOdbcError();
    }
    open_ = true;
    current_ = 0;
}

void OdbcQuery::close() {
    columns_.clear();
    columns_.shrink_to_fit();
    rowCount_ = 0;
    current_ = 0;
    open_ = false;
}

void OdbcQuery::fetchAll() {
    soci::session& session = connection_.session();
    // The values bound stay at fixed addresses until the statement is gone.
    std::vector<long long> values;
    values.reserve(parameters_.size());
    for (const auto& parameter : parameters_) values.push_back(parameter.second);

    soci::statement statement(session);
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        statement.exchange(soci::use(values[i], parameters_[i].first));
    }
    statement.alloc();
    statement.prepare(sql_);

    int columnCount = statement.get_backend()->prepare_for_describe();
    std::vector<std::unique_ptr<ColumnBlock>> blocks;
    for (int i = 1; i <= columnCount; ++i) {
        auto block = std::make_unique<ColumnBlock>();
        std::string name;
        statement.get_backend()->describe_column(i, block->type, name);
        columns_.emplace_back(name, block->kind());
        blocks.push_back(std::move(block));
    }
    std::size_t blockRows = hasUnboundedText(statement, columnCount) ? 1 : kBlockRows;
    for (auto& block : blocks) {
        block->resize(blockRows);
        block->exchangeInto(statement);
    }
    statement.define_and_bind();

    if (blocks.empty()) {
        statement.execute(true);
        return;
    }
    bool gotData = statement.execute(true);
    while (gotData) {
        std::size_t fetched = blocks.front()->fetched();
        for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i]->appendTo(columns_[i]);
        rowCount_ += fetched;
        if (fetched < blockRows) break;
        for (auto& block : blocks) block->resize(blockRows);
        gotData = statement.fetch();
    }
    for (auto& column : columns_) column.shrinkToFit();
}

int OdbcQuery::columnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (sameName(columns_[i].name(), name)) return static_cast<int>(i);
    }
    return -1;
}

const ResultColumn& OdbcQuery::column(std::string_view name) const {
    int index = columnIndex(name);
    if (index < 0) throw OdbcError("Field '" + std::string(name) + "' not found");
    return columns_[static_cast<std::size_t>(index)];
}

std::string OdbcQuery::text(std::string_view name) const {
    if (eof()) throw OdbcError("No current record");
    return column(name).text(current_);
}

std::int64_t OdbcQuery::integer(std::string_view name) const {
    if (eof()) throw OdbcError("No current record");
    return column(name).integer(current_);
}

bool OdbcQuery::isNull(std::string_view name) const {
    if (eof()) throw OdbcError("No current record");
    return column(name).isNull(current_);
}

}  // namespace platform
