#include "platform/firebird/FirebirdDatabase.h"

#include "platform/Termination.h"
#include "platform/firebird/EmbeddedLockFolder.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdStatement.h"
#include "platform/firebird/FirebirdStatus.h"

#include <ibase.h>
#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

[[noreturn]] void throwStatus(const ISC_STATUS* status) {
    throw FirebirdError(statusMessage(status), statusCodes(status, ISC_STATUS_LENGTH));
}

// The client installs handlers of its own for SIGINT and SIGTERM when the engine loads, at
// the first attach; the program's own handlers must go on deciding what a signal does.
struct TerminationSignalsKept {
    ~TerminationSignalsKept() { reassertTerminationSignals(); }
};

// The library's Firebird session starts its transactions without parameters, which makes
// them snapshots, and keeps the handle of the open one private. Its statements run in
// whatever transaction that handle names, so a read committed transaction started here
// through the client API is put there. The handle is named the one way the language allows
// for a private member, an explicit instantiation (where access is not checked), so the
// compiler takes its place from the library's own header.
using TransactionMember = isc_tr_handle soci::firebird_session_backend::*;
TransactionMember transactionMember();

template <TransactionMember Member>
struct TransactionMemberAccess {
    friend TransactionMember transactionMember() { return Member; }
};
template struct TransactionMemberAccess<&soci::firebird_session_backend::trhp_>;

soci::firebird_session_backend& backendOf(soci::session& session) {
    // The library keeps its backends' type information to itself: the name tells instead.
    if (session.get_backend_name() != "firebird") {
        throw FirebirdError("The database session is not a Firebird session.");
    }
    return *static_cast<soci::firebird_session_backend*>(session.get_backend());
}

isc_tr_handle& transactionHandle(soci::session& session) { return backendOf(session).*transactionMember(); }

// Read committed with record versions (a read takes the latest committed version of a row
// instead of waiting for one not yet committed), for writing. A write that meets a row
// another connection holds uncommitted waits for it, but not without end, so that a stuck
// transaction elsewhere ends a run with Firebird's "lock time-out" instead of hanging it.
constexpr int kLockTimeoutSeconds = 60;
constexpr char kReadCommittedTpb[] = {isc_tpb_version3,
                                      isc_tpb_write,
                                      isc_tpb_read_committed,
                                      isc_tpb_rec_version,
                                      isc_tpb_wait,
                                      isc_tpb_lock_timeout,
                                      1,
                                      static_cast<char>(kLockTimeoutSeconds)};
static_assert(kLockTimeoutSeconds < 128);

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
        throwStatus(status);
    }
    if (isc_detach_database(status, &db)) throwStatus(status);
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
    // An alias or a path the engine resolves otherwise is not watched.
    struct stat info {};
    if (isLocalLocation(location.service) && ::stat(location.service.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        file_ =
            WatchedFile{location.service, static_cast<unsigned long long>(info.st_dev),
                        static_cast<unsigned long long>(info.st_ino), static_cast<unsigned long long>(info.st_size)};
    }
}

void FirebirdDatabase::checkFile() {
    if (!file_) return;
    const std::string name = "The database file \"" + file_->path + "\"";
    struct stat info {};
    if (::stat(file_->path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            throw FirebirdError(name + " was removed while it was open: what was written to it since then is lost.");
        }
        throw FirebirdError(name + " cannot be looked at any more (" + std::string(std::strerror(errno)) +
                            "): whether what was written to it is stored cannot be told.");
    }
    if (static_cast<unsigned long long>(info.st_dev) != file_->device ||
        static_cast<unsigned long long>(info.st_ino) != file_->inode) {
        throw FirebirdError(name +
                            " was replaced by another file while it was open: what was written since then went to "
                            "the file it replaced.");
    }
    const auto size = static_cast<unsigned long long>(info.st_size);
    if (size < file_->size) {
        throw FirebirdError(name + " was cut short while it was open (from " + std::to_string(file_->size) + " to " +
                            std::to_string(size) + " bytes): the database is damaged.");
    }
    file_->size = size;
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
    file_.reset();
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
    soci::session& open = session();
    isc_tr_handle& handle = transactionHandle(open);
    if (handle != 0) return;
    ISC_STATUS_ARRAY status{};
    isc_db_handle& attachment = backendOf(open).dbhp_;
    if (isc_start_transaction(status, &handle, 1, &attachment, static_cast<unsigned short>(sizeof kReadCommittedTpb),
                              kReadCommittedTpb)) {
        handle = 0;
        throwStatus(status);
    }
}

bool FirebirdDatabase::inTransaction() const noexcept {
    if (!session_) return false;
    try {
        return transactionHandle(*session_) != 0;
    } catch (...) {
        return false;
    }
}

void FirebirdDatabase::withTransaction(const std::function<void()>& work) {
    if (inTransaction()) {
        work();
        return;
    }
    startTransaction();
    try {
        work();
    } catch (...) {
        try {
            rollback();
        } catch (...) {
            // The work's own failure says more than the rollback's.
        }
        throw;
    }
    commit();
}

void FirebirdDatabase::commit() {
    try {
        session().commit();
    } catch (...) {
        rethrowAsFirebirdError();
    }
    checkFile();
}

void FirebirdDatabase::rollback() {
    try {
        session().rollback();
    } catch (...) {
        rethrowAsFirebirdError();
    }
}

void FirebirdDatabase::executeDirect(const std::string& sql) {
    withTransaction([&] {
        try {
            session() << sql;
        } catch (...) {
            rethrowAsFirebirdError();
        }
    });
}

std::string FirebirdDatabase::queryText(const std::string& sql) {
    std::string value;
    withTransaction([&] {
        try {
            soci::indicator indicator = soci::i_ok;
            session() << sql, soci::into(value, indicator);
            if (indicator != soci::i_ok) value.clear();
        } catch (...) {
            rethrowAsFirebirdError();
        }
    });
    return value;
}

std::vector<std::vector<std::optional<std::string>>> FirebirdDatabase::queryRows(const std::string& sql) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    withTransaction([&] {
        try {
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
        } catch (...) {
            rethrowAsFirebirdError();
        }
    });
    return rows;
}

void FirebirdDatabase::attach(FirebirdStatement* statement) { statements_.push_back(statement); }

void FirebirdDatabase::detach(FirebirdStatement* statement) noexcept {
    statements_.erase(std::remove(statements_.begin(), statements_.end(), statement), statements_.end());
}

}  // namespace platform
