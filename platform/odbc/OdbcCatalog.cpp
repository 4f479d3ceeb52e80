#include "platform/odbc/OdbcCatalog.h"

#ifdef _WIN32
// Windows' ODBC headers take their types from windows.h.
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <algorithm>

namespace platform {
namespace {

// An ODBC 3 environment handle, freed on every path.
class Environment {
public:
    Environment() {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle_))) {
            handle_ = SQL_NULL_HENV;
            return;
        }
        SQLSetEnvAttr(handle_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~Environment() {
        if (handle_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, handle_);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    SQLHENV get() const { return handle_; }

private:
    SQLHENV handle_ = SQL_NULL_HENV;
};

void addOnce(std::vector<std::string>& names, std::string name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(std::move(name));
    }
}

// Lists names with SQLDrivers or SQLDataSources, which share their calling pattern: the name
// goes to the first buffer; the description is not needed. A name longer than the buffer is
// reported truncated by the driver manager and left out rather than listed wrong.
template <class Lister>
std::vector<std::string> listNames(Lister lister) {
    std::vector<std::string> names;
    Environment environment;
    if (environment.get() == SQL_NULL_HENV) return names;
    SQLCHAR name[1024];
    SQLCHAR description[2048];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        const SQLRETURN rc = lister(environment.get(), direction, name, SQLSMALLINT(sizeof name), &nameLength,
                                    description, SQLSMALLINT(sizeof description), &descriptionLength);
        if (!SQL_SUCCEEDED(rc)) break;
        direction = SQL_FETCH_NEXT;
        if (nameLength >= SQLSMALLINT(sizeof name)) continue;
        addOnce(names, std::string(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameLength)));
    }
    return names;
}

}  // namespace

std::vector<std::string> installedOdbcDrivers() { return listNames(SQLDrivers); }

std::vector<std::string> odbcDataSources() { return listNames(SQLDataSources); }

}  // namespace platform
