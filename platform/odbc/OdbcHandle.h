#pragma once
// The ODBC handles of the BioStar access, owned: each is freed when its owner goes, on every
// path. Internal to platform/odbc; the public headers name no ODBC type.
//
// Usage:
//   platform::OdbcHandle environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
//   platform::odbcCheck(SQLSetEnvAttr(environment.get(), ...), environment, "setting the ODBC version");
//
// A failure becomes an OdbcError whose text is the driver's diagnostic records, every one of
// them, with any password masked.
#ifdef _WIN32
// Windows' ODBC headers take their types from windows.h.
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include "platform/odbc/OdbcError.h"

#include <string>
#include <vector>

namespace platform {

class OdbcHandle {
public:
    OdbcHandle() = default;
    // Allocates a handle of the type under its parent; throws OdbcError with the parent's
    // diagnostics when that fails.
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle() { reset(); }
    OdbcHandle(OdbcHandle&& other) noexcept : type_(other.type_), handle_(other.handle_) {
        other.handle_ = SQL_NULL_HANDLE;
    }
    OdbcHandle& operator=(OdbcHandle&& other) noexcept;
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
    void reset() noexcept;

private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// Every diagnostic record of the handle, in the order the driver gave them, passwords
// masked, a record the driver repeated once. Empty when there is none.
std::vector<OdbcDiagnostic> odbcDiagnostics(SQLSMALLINT type, SQLHANDLE handle);
inline std::vector<OdbcDiagnostic> odbcDiagnostics(const OdbcHandle& handle) {
    return odbcDiagnostics(handle.type(), handle.get());
}

// The records' texts, one a line.
std::string diagnosticText(const std::vector<OdbcDiagnostic>& diagnostics);

// An OdbcError from the handle's records; fallback is its text when there is none.
OdbcError odbcErrorOf(const OdbcHandle& handle, const std::string& fallback);
OdbcError odbcErrorOf(SQLSMALLINT type, SQLHANDLE handle, const std::string& fallback);

// Throws OdbcError with the handle's diagnostics unless rc tells success (with or without
// information). `what` names the step for the rare failure that leaves no record.
void odbcCheck(SQLRETURN rc, const OdbcHandle& handle, const char* what);

}  // namespace platform
