#include "platform/odbc/OdbcHandle.h"

#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/OdbcError.h"

#include <vector>

namespace platform {

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    SQLHANDLE handle = SQL_NULL_HANDLE;
    const SQLRETURN rc = SQLAllocHandle(type, parent, &handle);
    if (!SQL_SUCCEEDED(rc)) {
        const SQLSMALLINT parentType = type == SQL_HANDLE_DBC    ? SQL_HANDLE_ENV
                                       : type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC
                                                                 : 0;
        std::string text = parentType != 0 ? odbcDiagnostics(parentType, parent) : std::string();
        if (text.empty()) {
            text = type == SQL_HANDLE_ENV ? "The ODBC driver manager could not set up an environment."
                                          : "The ODBC driver manager could not allocate a handle.";
        }
        throw OdbcError(text);
    }
    handle_ = handle;
}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept {
    if (this != &other) {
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

std::string odbcDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::string text;
    if (handle == SQL_NULL_HANDLE) return text;
    std::vector<SQLCHAR> message(1024);
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, message.data(),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            // The text was longer than the buffer: ask again with room for all of it.
            message.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLGetDiagRec(type, handle, record, state, &native, message.data(),
                               static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        std::size_t size = length < 0 ? 0 : static_cast<std::size_t>(length);
        if (size >= message.size()) size = message.size() - 1;
        std::string line(reinterpret_cast<const char*>(message.data()), size);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.empty()) line = std::string("SQLSTATE ") + reinterpret_cast<const char*>(state);
        // Some drivers put the same record twice (once from the driver manager's mapping).
        if (!text.empty() && (text == line || text.ends_with("\n" + line))) continue;
        if (!text.empty()) text += '\n';
        text += line;
    }
    return maskMessagePasswords(std::move(text));
}

void odbcCheck(SQLRETURN rc, const OdbcHandle& handle, const char* what) {
    if (SQL_SUCCEEDED(rc)) return;
    std::string text = odbcDiagnostics(handle);
    if (text.empty()) {
        text = std::string("The ODBC driver failed ") + what + (rc == SQL_INVALID_HANDLE ? " (invalid handle)." : ".");
    }
    throw OdbcError(text);
}

}  // namespace platform
