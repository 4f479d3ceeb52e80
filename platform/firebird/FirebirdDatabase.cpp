#include "platform/firebird/FirebirdDatabase.h"

#include "platform/FileStatus.h"
#include "platform/PeerSockets.h"
#include "platform/SecretText.h"
#include "platform/Termination.h"
#include "platform/firebird/EmbeddedLockFolder.h"
#include "platform/firebird/FirebirdClient.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdStatement.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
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

// The client installs handlers of its own for SIGINT and SIGTERM when the engine loads, at
// the first attach; the program's own handlers must go on deciding what a signal does. The
// threads the engine starts meanwhile are kept from taking the signals at all (a request
// still reaches the attach's watch, whose thread takes them).
// The engine's shared-file code retries a system call for as long as errno reads EINTR,
// whether or not the call failed. An EINTR left behind by an earlier call of this thread's
// that a signal interrupted (a BioStar read cut short by a request to end) would keep it
// retrying a call that succeeds, without end, in the middle of an attach or a detach: every
// call into the engine starts with errno clear.
void clearLeftoverInterruption() noexcept { errno = 0; }

struct TerminationSignalsKept {
    ~TerminationSignalsKept() { reassertTerminationSignals(); }
    TerminationSignalsHeld held;
};

// Read committed with record versions (a read takes the latest committed version of a row
// instead of waiting for one not yet committed), for writing. A write that meets a row
// another connection holds uncommitted waits for it, but not without end, so that a stuck
// transaction elsewhere ends a run with Firebird's "lock time-out" instead of hanging it.
constexpr std::uint32_t kLockTimeoutSeconds = 60;
constexpr char kReadCommittedTpb[] = {isc_tpb_version3,
                                      isc_tpb_write,
                                      isc_tpb_read_committed,
                                      isc_tpb_rec_version,
                                      isc_tpb_wait,
                                      isc_tpb_lock_timeout,
                                      4,  // the value's length, then the value, least significant byte first
                                      static_cast<char>(kLockTimeoutSeconds & 0xFF),
                                      static_cast<char>((kLockTimeoutSeconds >> 8) & 0xFF),
                                      static_cast<char>((kLockTimeoutSeconds >> 16) & 0xFF),
                                      static_cast<char>((kLockTimeoutSeconds >> 24) & 0xFF)};

// Read committed with record versions, read only: a read never waits for a row another
// connection holds uncommitted, and the server refuses every write.
constexpr char kReadOnlyTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                 isc_tpb_nowait};

// The parameter block counts each value's length in one byte.
constexpr std::size_t kLongestDpbValue = 255;

void refuseOverlong(const std::string& value, const char* field) {
    if (value.size() > kLongestDpbValue) {
        throw FirebirdError(std::string("The ") + field + " is longer than " + std::to_string(kLongestDpbValue) +
                            " bytes, which Firebird cannot take.");
    }
}

void appendDpbValue(std::string& dpb, char item, const std::string& value) {
    dpb += item;
    dpb += static_cast<char>(value.size());
    dpb += value;
}

// The parameter block holds the password in clear for the attach call only: it is made in
// one allocation, so that no shorter copy is left behind by a reallocation, and wiped after.
class AttachParameters {
public:
    explicit AttachParameters(const FirebirdLocation& location) {
        refuseOverlong(location.user, "user name");
        refuseOverlong(location.password.reveal(), "password");
        refuseOverlong(location.charset, "character set");
        dpb_.reserve(1 + 2 + location.user.size() + 2 + location.password.size() + 2 + location.charset.size());
        dpb_ += static_cast<char>(isc_dpb_version1);
        appendDpbValue(dpb_, isc_dpb_user_name, location.user);
        appendDpbValue(dpb_, isc_dpb_password, location.password.reveal());
        if (!location.charset.empty()) appendDpbValue(dpb_, isc_dpb_lc_ctype, location.charset);
    }
    ~AttachParameters() { wipeSecret(dpb_); }
    AttachParameters(const AttachParameters&) = delete;
    AttachParameters& operator=(const AttachParameters&) = delete;

    const char* data() const { return dpb_.data(); }
    short size() const { return static_cast<short>(dpb_.size()); }

private:
    std::string dpb_;
};

// ---- values as text, for queryRows -------------------------------------------------------

std::string digitsWithScale(std::int64_t value, int scale) {
    // scale is the power of ten the stored whole number is multiplied by (0 or less).
    const bool negative = value < 0;
    // Through the unsigned type, so that the smallest value has a magnitude too.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (scale < 0) {
        const auto places = static_cast<std::size_t>(-scale);
        if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
        digits.insert(digits.size() - places, ".");
    } else {
        digits.append(static_cast<std::size_t>(scale), '0');
    }
    return negative ? "-" + digits : digits;
}

std::string floating(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string dateText(const ISC_DATE& date) {
    std::tm tm{};
    isc_decode_sql_date(&date, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

std::string timeText(const ISC_TIME& time) {
    std::tm tm{};
    isc_decode_sql_time(&time, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    const unsigned fraction = static_cast<unsigned>(time % ISC_TIME_SECONDS_PRECISION);
    if (fraction == 0) return text;
    char withFraction[48];
    std::snprintf(withFraction, sizeof withFraction, "%s.%04u", text, fraction);
    return withFraction;
}

template <typename T>
T readAs(const XSQLVAR& column) {
    T value;
    std::memcpy(&value, column.sqldata, sizeof value);
    return value;
}

}  // namespace

// ---- the connection -------------------------------------------------------------------

void FirebirdDatabase::create(const std::string& path) {
    const TerminationSignalsKept kept;
    useReachableLockFolder();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const std::string sql = "CREATE DATABASE " + quoted(path) + " PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE";
    clearLeftoverInterruption();
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.c_str(), SQL_DIALECT_V6, nullptr)) throwStatus(status);
    clearLeftoverInterruption();
    if (isc_detach_database(status, &db)) throwStatus(status);
}

FirebirdDatabase::FirebirdDatabase() : handles_(std::make_unique<Handles>()) {}

FirebirdDatabase::~FirebirdDatabase() { close(); }

void FirebirdDatabase::open(const FirebirdLocation& location) {
    close();
    // A value Firebird cannot take is refused before the engine is even loaded.
    const AttachParameters dpb(location);
    const TerminationSignalsKept kept;
    useReachableLockFolder();
    ISC_STATUS_ARRAY status{};
    isc_db_handle attachment = 0;
    const std::vector<SocketIdentity> socketsBefore = openSockets();
    // A server that accepts the connection and then hangs would keep a request to end the
    // program waiting for the client's connect time-out: the watch cuts the new sockets.
    PeerCallWatch attaching(socketsBefore);
    if (attaching.watched(
            [&] {
                clearLeftoverInterruption();
                return isc_attach_database(status, 0, location.service.c_str(), &attachment, dpb.size(), dpb.data());
            },
            [] {})) {
        if (attaching.ending() == PeerCallWatch::Ending::Terminated) throw Interrupted();
        throwStatus(status);
    }
    watch_ = std::make_unique<PeerCallWatch>(PeerSockets::openedSince(socketsBefore));
    {
        const std::lock_guard<std::mutex> guard(handles_->attachmentGuard);
        handles_->attachment = attachment;
    }
    // An alias or a path the engine resolves otherwise is not watched.
    if (isLocalLocation(location.service)) {
        if (const auto identity = fileIdentity(location.service)) {
            file_ = WatchedFile{location.service, identity->device, identity->inode, identity->size};
        }
    }
}

void FirebirdDatabase::checkFile() {
    if (!file_) return;
    const std::string name = "The database file \"" + file_->path + "\"";
    int error = 0;
    const auto identity = fileIdentity(file_->path, &error);
    if (!identity) {
        if (error == ENOENT || error == ENOTDIR) {
            throw FirebirdError(name + " was removed while it was open: what was written to it since then is lost.");
        }
        if (error == 0) {
            throw FirebirdError(name +
                                " was replaced by something that is not a file while it was open: what was "
                                "written since then went to the file it replaced.");
        }
        throw FirebirdError(name + " cannot be looked at any more (" + systemErrorText(error) +
                            "): whether what was written to it is stored cannot be told.");
    }
    if (identity->device != file_->device || identity->inode != file_->inode) {
        throw FirebirdError(name +
                            " was replaced by another file while it was open: what was written since then went to "
                            "the file it replaced.");
    }
    if (identity->size < file_->size) {
        throw FirebirdError(name + " was cut short while it was open (from " + std::to_string(file_->size) + " to " +
                            std::to_string(identity->size) + " bytes): the database is damaged.");
    }
    file_->size = identity->size;
}

bool FirebirdDatabase::isOpen() const { return handles_->attachment != 0; }

bool FirebirdDatabase::isAlive() const noexcept {
    isc_db_handle attachment = handles_->attachment;
    if (attachment == 0) return false;
    ISC_STATUS_ARRAY status{};
    return fb_ping(status, &attachment) == 0;
}

void FirebirdDatabase::cancelOperation() noexcept {
    const std::lock_guard<std::mutex> guard(handles_->attachmentGuard);
    if (handles_->attachment == 0) return;
    isc_db_handle attachment = handles_->attachment;
    ISC_STATUS_ARRAY status{};
    // Nothing to cancel, or a connection that broke, is no failure of the caller's.
    (void)fb_cancel_operation(status, &attachment, fb_cancel_raise);
}

void FirebirdDatabase::close() noexcept {
    file_.reset();
    if (handles_->attachment == 0) return;
    abandonTransaction();
    for (FirebirdStatement* statement : statements_) statement->release();
    statements_.clear();
    isc_db_handle attachment = 0;
    {
        const std::lock_guard<std::mutex> guard(handles_->attachmentGuard);
        std::swap(attachment, handles_->attachment);
    }
    ISC_STATUS_ARRAY status{};
    // A detach that fails is a connection that is gone all the same: its handle is let go.
    (void)watchedAsIs([&] { return isc_detach_database(status, &attachment); });
    watch_.reset();
}

long FirebirdDatabase::watched(const std::function<long()>& engineCall) {
    const auto call = [&] {
        clearLeftoverInterruption();
        return engineCall();
    };
    if (!watch_) return call();
    const long result = watch_->watched(call, [this] { cancelOperation(); });
    if (watch_->ending() == PeerCallWatch::Ending::Answered) return result;
    // The cancel may have reached the attachment after the call had ended: left raised, it
    // would hit the next call instead (the detach, which the engine then never finishes).
    clearRaisedCancel();
    if (result != 0) throw Interrupted();
    return result;
}

void FirebirdDatabase::clearRaisedCancel() noexcept {
    const std::lock_guard<std::mutex> guard(handles_->attachmentGuard);
    if (handles_->attachment == 0) return;
    isc_db_handle attachment = handles_->attachment;
    ISC_STATUS_ARRAY status{};
    (void)fb_cancel_operation(status, &attachment, fb_cancel_disable);
    (void)fb_cancel_operation(status, &attachment, fb_cancel_enable);
}

long FirebirdDatabase::watchedAsIs(const std::function<long()>& engineCall) noexcept {
    // Ending a transaction or the connection is not cancelled (a cancel raised in the middle
    // of it can keep the engine busy): only a hung server's sockets are cut. With no sockets
    // (the embedded engine) there is nothing to watch for.
    const auto call = [&] {
        clearLeftoverInterruption();
        return engineCall();
    };
    if (!watch_ || watch_->sockets().empty()) return call();
    return watch_->watched(call, nullptr);
}

FirebirdDatabase::Handles& FirebirdDatabase::openHandles() {
    if (handles_->attachment == 0) throw FirebirdError("The database is not open.");
    return *handles_;
}

// ---- transactions ---------------------------------------------------------------------

void FirebirdDatabase::startTransaction() {
    startTransactionWith(kReadCommittedTpb, static_cast<int>(sizeof kReadCommittedTpb));
}

void FirebirdDatabase::startReadOnlyTransaction() {
    startTransactionWith(kReadOnlyTpb, static_cast<int>(sizeof kReadOnlyTpb));
}

void FirebirdDatabase::startTransactionWith(const char* parameters, int length) {
    Handles& handles = openHandles();
    if (handles.transaction != 0) return;
    ISC_STATUS_ARRAY status{};
    if (watched([&] {
            return isc_start_transaction(status, &handles.transaction, 1, &handles.attachment, length, parameters);
        })) {
        handles.transaction = 0;
        throwStatus(status);
    }
}

bool FirebirdDatabase::inTransaction() const noexcept { return handles_->transaction != 0; }

void FirebirdDatabase::commit() {
    Handles& handles = openHandles();
    if (handles.transaction != 0) {
        ISC_STATUS_ARRAY status{};
        // A commit that fails leaves the transaction open, for the caller to roll back.
        if (watched([&] { return isc_commit_transaction(status, &handles.transaction); })) throwStatus(status);
    }
    checkFile();
}

void FirebirdDatabase::rollback() {
    Handles& handles = openHandles();
    if (handles.transaction == 0) return;
    ISC_STATUS_ARRAY status{};
    if (watchedAsIs([&] { return isc_rollback_transaction(status, &handles.transaction); })) {
        const FirebirdError error = FirebirdStatusError::from(status);
        forgetTransaction();
        throw error;
    }
}

void FirebirdDatabase::abandonTransaction() noexcept {
    if (handles_->transaction == 0) return;
    ISC_STATUS_ARRAY status{};
    if (watchedAsIs([&] { return isc_rollback_transaction(status, &handles_->transaction); })) forgetTransaction();
}

void FirebirdDatabase::forgetTransaction() noexcept {
    // The server cannot be reached, or refuses to roll back: the client lets go of the
    // transaction, which the server rolls back when the attachment ends.
    ISC_STATUS_ARRAY status{};
    (void)fb_disconnect_transaction(status, &handles_->transaction);
    handles_->transaction = 0;
}

void FirebirdDatabase::withTransaction(const std::function<void()>& work) {
    if (inTransaction()) {
        work();
        return;
    }
    startTransaction();
    try {
        work();
        Handles& handles = openHandles();
        ISC_STATUS_ARRAY status{};
        if (watched([&] { return isc_commit_transaction(status, &handles.transaction); })) throwStatus(status);
    } catch (...) {
        // The work's own failure says more than the rollback's.
        abandonTransaction();
        throw;
    }
    checkFile();
}

// ---- statements without parameters -------------------------------------------------------

void FirebirdDatabase::executeDirect(const std::string& sql) {
    withTransaction([&] {
        Handles& handles = openHandles();
        ISC_STATUS_ARRAY status{};
        if (watched([&] {
                return isc_dsql_execute_immediate(status, &handles.attachment, &handles.transaction, 0, sql.c_str(),
                                                  SQL_DIALECT_V6, nullptr);
            })) {
            throwStatus(status);
        }
    });
}

std::string FirebirdDatabase::queryText(const std::string& sql) {
    const auto rows = queryRows(sql);
    if (rows.empty() || rows.front().empty() || !rows.front().front()) return {};
    return *rows.front().front();
}

namespace {

// A statement handle freed when it goes, for the queries run here once.
class QueryHandle {
public:
    explicit QueryHandle(isc_db_handle& attachment) {
        ISC_STATUS_ARRAY status{};
        if (isc_dsql_allocate_statement(status, &attachment, &handle_)) throwStatus(status);
    }
    ~QueryHandle() {
        ISC_STATUS_ARRAY status{};
        if (handle_ != 0) (void)isc_dsql_free_statement(status, &handle_, DSQL_drop);
    }
    QueryHandle(const QueryHandle&) = delete;
    QueryHandle& operator=(const QueryHandle&) = delete;
    isc_stmt_handle* get() { return &handle_; }

private:
    isc_stmt_handle handle_ = 0;
};

std::string blobText(isc_db_handle& attachment, isc_tr_handle& transaction, const XSQLVAR& column) {
    ISC_QUAD id = readAs<ISC_QUAD>(column);
    isc_blob_handle blob = 0;
    ISC_STATUS_ARRAY status{};
    if (isc_open_blob2(status, &attachment, &transaction, &blob, &id, 0, nullptr)) throwStatus(status);
    std::string text;
    char segment[8192];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS result = isc_get_segment(status, &blob, &length, sizeof segment, segment);
        if (result != 0 && result != isc_segment) {
            if (result == isc_segstr_eof) break;
            const FirebirdError error = FirebirdStatusError::from(status);
            (void)isc_close_blob(status, &blob);
            throw error;
        }
        text.append(segment, length);
    }
    if (isc_close_blob(status, &blob)) throwStatus(status);
    return text;
}

std::string valueText(isc_db_handle& attachment, isc_tr_handle& transaction, const XSQLVAR& column) {
    switch (column.sqltype & ~1) {
        case SQL_TEXT: return std::string(column.sqldata, static_cast<std::size_t>(column.sqllen));
        case SQL_VARYING: {
            const auto length = readAs<short>(column);
            return std::string(column.sqldata + sizeof(short), static_cast<std::size_t>(length));
        }
        case SQL_SHORT: return digitsWithScale(readAs<ISC_SHORT>(column), column.sqlscale);
        case SQL_LONG: return digitsWithScale(readAs<ISC_LONG>(column), column.sqlscale);
        case SQL_INT64: return digitsWithScale(readAs<ISC_INT64>(column), column.sqlscale);
        case SQL_FLOAT: return floating(readAs<float>(column));
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return floating(readAs<double>(column));
        case SQL_TYPE_DATE: return dateText(readAs<ISC_DATE>(column));
        case SQL_TYPE_TIME: return timeText(readAs<ISC_TIME>(column));
        case SQL_TIMESTAMP: {
            const auto stamp = readAs<ISC_TIMESTAMP>(column);
            return dateText(stamp.timestamp_date) + " " + timeText(stamp.timestamp_time);
        }
        case SQL_BOOLEAN: return readAs<FB_BOOLEAN>(column) ? "true" : "false";
        case SQL_BLOB: return blobText(attachment, transaction, column);
        default:
            throw FirebirdError("The query's column " + std::string(column.aliasname, column.aliasname_length) +
                                " has a type that cannot be read as text (" + std::to_string(column.sqltype & ~1) +
                                ").");
    }
}

}  // namespace

std::vector<std::vector<std::optional<std::string>>> FirebirdDatabase::queryRows(const std::string& sql) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    withTransaction([&] {
        Handles& handles = openHandles();
        QueryHandle query(handles.attachment);
        ISC_STATUS_ARRAY status{};
        SqlDescriptor columns(16);
        if (isc_dsql_prepare(status, &handles.transaction, query.get(), 0, sql.c_str(), SQL_DIALECT_V6,
                             columns.get())) {
            throwStatus(status);
        }
        if (columns.count() > columns.capacity()) {
            columns.reserve(columns.count());
            if (isc_dsql_describe(status, query.get(), SQLDA_VERSION1, columns.get())) throwStatus(status);
        }
        ColumnBuffers buffers;
        buffers.bind(columns);
        if (watched(
                [&] { return isc_dsql_execute(status, &handles.transaction, query.get(), SQLDA_VERSION1, nullptr); })) {
            throwStatus(status);
        }
        if (columns.count() == 0) return;
        for (;;) {
            const ISC_STATUS fetched =
                watched([&] { return isc_dsql_fetch(status, query.get(), SQLDA_VERSION1, columns.get()); });
            if (fetched == 100) break;
            if (fetched != 0) throwStatus(status);
            std::vector<std::optional<std::string>> values;
            values.reserve(static_cast<std::size_t>(columns.count()));
            for (int i = 0; i < columns.count(); ++i) {
                const XSQLVAR& column = columns[i];
                if ((column.sqltype & 1) && *column.sqlind < 0) {
                    values.emplace_back();
                } else {
                    values.emplace_back(valueText(handles.attachment, handles.transaction, column));
                }
            }
            rows.push_back(std::move(values));
        }
    });
    return rows;
}

// ---- the statements that belong to this connection ----------------------------------------

void FirebirdDatabase::attach(FirebirdStatement* statement) { statements_.push_back(statement); }

void FirebirdDatabase::detach(FirebirdStatement* statement) noexcept {
    statements_.erase(std::remove(statements_.begin(), statements_.end(), statement), statements_.end());
}

}  // namespace platform
