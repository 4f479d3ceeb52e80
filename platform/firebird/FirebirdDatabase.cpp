#include "platform/firebird/FirebirdDatabase.h"

#include "platform/Termination.h"
#include "platform/firebird/EmbeddedLockFolder.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdStatement.h"

#include <ibase.h>
#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace platform {

namespace {

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c;
        if (c == '\'') result += '\'';
    }
    return result + "'";
}

std::string iscMessage(const ISC_STATUS* status) {
    std::string message;
    char buffer[512];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor)) {
        if (!message.empty()) message += "\n";
        message += buffer;
    }
    return message;
}

// The client installs handlers of its own for SIGINT and SIGTERM when the engine loads, at
// the first attach; the program's own handlers must go on deciding what a signal does.
struct TerminationSignalsKept {
    ~TerminationSignalsKept() { reassertTerminationSignals(); }
};

}  // namespace

// SOCI has no way to create a database; the client library's own statement does it.
void FirebirdDatabase::create(const std::string& path) {
    const TerminationSignalsKept kept;
    useReachableLockFolder();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const std::string sql = "CREATE DATABASE " + quoted(path) + " PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE";
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.c_str(), SQL_DIALECT_V6, nullptr)) {
        throw FirebirdError(iscMessage(status), status[1]);
    }
    if (isc_detach_database(status, &db)) throw FirebirdError(iscMessage(status), status[1]);
}

FirebirdDatabase::FirebirdDatabase() = default;

FirebirdDatabase::~FirebirdDatabase() { close(); }

void FirebirdDatabase::open(const FirebirdLocation& location) {
    const TerminationSignalsKept kept;
    close();
    useReachableLockFolder();
    const std::string text = firebirdConnectText(location);
    try {
        session_ = std::make_unique<soci::session>(soci::firebird, text);
    } catch (...) {
        session_.reset();
        rethrowAsFirebirdError();
    }
}

bool FirebirdDatabase::isAlive() const noexcept {
    if (!session_) return false;
    try {
        return session_->is_connected();
    } catch (...) {
        return false;
    }
}

void FirebirdDatabase::close() noexcept {
    if (!session_) return;
    bool alive = isAlive();
    if (alive) {
        try {
            session_->rollback();
        } catch (...) {
            alive = isAlive();
        }
    }
    for (FirebirdStatement* statement : statements_) statement->release(alive);
    statements_.clear();
    if (alive) {
        try {
            session_->close();
        } catch (...) {
            // A detach that fails is a connection that is gone all the same.
        }
        session_.reset();
    } else {
        // The library's session destructor would talk to a server that cannot answer and
        // end the process; the handful of bytes it holds is the lesser evil.
        (void)session_.release();
    }
}

soci::session& FirebirdDatabase::session() {
    if (!session_) throw FirebirdError("The database is not open.");
    return *session_;
}

void FirebirdDatabase::startTransaction() {
    try {
        session().begin();
    } catch (...) {
        rethrowAsFirebirdError();
    }
}

void FirebirdDatabase::commit() {
    try {
        session().commit();
    } catch (...) {
        rethrowAsFirebirdError();
    }
}

void FirebirdDatabase::rollback() {
    try {
        session().rollback();
    } catch (...) {
        rethrowAsFirebirdError();
    }
}

void FirebirdDatabase::executeDirect(const std::string& sql) {
    try {
        session() << sql;
    } catch (...) {
        rethrowAsFirebirdError();
    }
}

std::string FirebirdDatabase::queryText(const std::string& sql) {
    try {
        std::string value;
        soci::indicator indicator = soci::i_ok;
        session() << sql, soci::into(value, indicator);
        return indicator == soci::i_ok ? value : std::string();
    } catch (...) {
        rethrowAsFirebirdError();
    }
}

std::vector<std::vector<std::optional<std::string>>> FirebirdDatabase::queryRows(const std::string& sql) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    try {
        startTransaction();
        soci::rowset<soci::row> result = session().prepare << sql;
        for (const soci::row& row : result) {
            std::vector<std::optional<std::string>> values;
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (row.get_indicator(i) == soci::i_null) {
                    values.emplace_back();
                    continue;
                }
                switch (row.get_properties(i).get_data_type()) {
                    case soci::dt_string: values.emplace_back(row.get<std::string>(i)); break;
                    case soci::dt_date: {
                        const std::tm tm = row.get<std::tm>(i);
                        char text[40];
                        std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                                      tm.tm_mday);
                        values.emplace_back(text);
                        break;
                    }
                    case soci::dt_integer: values.emplace_back(std::to_string(row.get<int>(i))); break;
                    case soci::dt_long_long: values.emplace_back(std::to_string(row.get<long long>(i))); break;
                    case soci::dt_unsigned_long_long:
                        values.emplace_back(std::to_string(row.get<unsigned long long>(i)));
                        break;
                    case soci::dt_double: values.emplace_back(std::to_string(row.get<double>(i))); break;
                    default: values.emplace_back("?"); break;
                }
            }
            rows.push_back(std::move(values));
        }
        commit();
    } catch (...) {
        rethrowAsFirebirdError();
    }
    return rows;
}

void FirebirdDatabase::attach(FirebirdStatement* statement) { statements_.push_back(statement); }

void FirebirdDatabase::detach(FirebirdStatement* statement) noexcept {
    statements_.erase(std::remove(statements_.begin(), statements_.end(), statement), statements_.end());
}

}  // namespace platform
