/*
 * Owns ODBC handles and turns failed driver calls into exceptions. odbcCheck passes a failing
 * return code to odbcErrorOf, which collects the handle's records through odbcDiagnostics and
 * joins them with diagnosticText, or uses the fallback text when there are none. The records
 * belong to the handle, so they must be read before it is freed or used for another call.
 */
#include "platform/odbc/OdbcHandle.h"

#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/OdbcError.h"

#include <vector>

namespace platform {

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    SQLHANDLE handle = SQL_NULL_HANDLE;
    const SQLRETURN rc = SQLAllocHandle(type, parent, &handle);
    if (!SQL_SUCCEEDED(rc)) {
        // A failed allocation yields no handle to question, so the records are read from the
        // parent. An environment has no parent; 0 leads to the fallback text.
        const SQLSMALLINT parentType = type == SQL_HANDLE_DBC    ? SQL_HANDLE_ENV
                                       : type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC
                                                                 : 0;
        const std::string fallback = type == SQL_HANDLE_ENV ? "The ODBC driver manager could not set up an environment."
                                                            : "The ODBC driver manager could not allocate a handle.";
        if (parentType == 0) throw OdbcError(fallback);
        throw odbcErrorOf(parentType, parent, fallback);
    }
    handle_ = handle;
}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept {
    if (this != &other) {
        // Must run before type_ is overwritten: SQLFreeHandle needs the type the old handle was
        // allocated with.
        reset();
        type_ = other.type_;
        handle_ = other.handle_;
        other.handle_ = SQL_NULL_HANDLE;
    }
    return *this;
}

void OdbcHandle::reset() noexcept {
    if (handle_ == SQL_NULL_HANDLE) return;
    SQLFreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
}

std::vector<OdbcDiagnostic> odbcDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::vector<OdbcDiagnostic> records;
    if (handle == SQL_NULL_HANDLE) return records;
    std::vector<SQLCHAR> message(1024);
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, message.data(),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
        // The length leaves out the terminating NUL: 1024 bytes hold 1023 characters, and a text
        // of 1500 needs 1501.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            // The text was longer than the buffer: ask again with room for all of it.
            message.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLGetDiagRec(type, handle, record, state, &native, message.data(),
                               static_cast<SQLSMALLINT>(message.size()), &length);
        }
        // SQL_NO_DATA after the last record ends the loop; another failure does too, keeping what
        // was gathered.
        if (!SQL_SUCCEEDED(rc)) break;
        std::size_t size = length < 0 ? 0 : static_cast<std::size_t>(length);
        // Never reads past the buffer, whatever length the driver reports.
        if (size >= message.size()) size = message.size() - 1;
        OdbcDiagnostic diagnostic;
        diagnostic.sqlState = reinterpret_cast<const char*>(state);
        diagnostic.nativeCode = static_cast<std::int32_t>(native);
        std::string line(reinterpret_cast<const char*>(message.data()), size);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.empty()) line = "SQLSTATE " + diagnostic.sqlState;
        diagnostic.text = maskMessagePasswords(std::move(line));
        // Some drivers put the same record twice (once from the driver manager's mapping).
        bool repeated = false;
        // Only the masked text is compared, so a record differing just in state or native code is
        // dropped and the first one stays.
        for (const OdbcDiagnostic& earlier : records) repeated = repeated || earlier.text == diagnostic.text;
        if (!repeated) records.push_back(std::move(diagnostic));
    }
    return records;
}

std::string diagnosticText(const std::vector<OdbcDiagnostic>& diagnostics) {
    std::string text;
    for (const OdbcDiagnostic& record : diagnostics) {
        if (!text.empty()) text += '\n';
        text += record.text;
    }
    return text;
}

OdbcError odbcErrorOf(SQLSMALLINT type, SQLHANDLE handle, const std::string& fallback) {
    std::vector<OdbcDiagnostic> records = odbcDiagnostics(type, handle);
    if (records.empty()) return OdbcError(fallback);
    // Built before the records are moved away in the next statement.
    const std::string text = diagnosticText(records);
    return OdbcError(text, std::move(records));
}

OdbcError odbcErrorOf(const OdbcHandle& handle, const std::string& fallback) {
    return odbcErrorOf(handle.type(), handle.get(), fallback);
}

void odbcCheck(SQLRETURN rc, const OdbcHandle& handle, const char* what) {
    // SQL_NO_DATA does not count as success here, so callers that accept it must test for it
    // first.
    if (SQL_SUCCEEDED(rc)) return;
    // With `what` as "to run the statement", the fallback reads "The ODBC driver failed to run the
    // statement."
    throw odbcErrorOf(handle, std::string("The ODBC driver failed ") + what +
                                  (rc == SQL_INVALID_HANDLE ? " (invalid handle)." : "."));
}

}  // namespace platform
