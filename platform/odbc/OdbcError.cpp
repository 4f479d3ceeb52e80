/*
 * Searches the diagnostic records for a state and turns other exceptions into OdbcError.
 */
#include "platform/odbc/OdbcError.h"

#include "platform/odbc/ConnectionString.h"

#include <new>

namespace platform {

bool OdbcError::hasState(const std::string& state) const {
    for (const OdbcDiagnostic& record : diagnostics_)
        if (record.sqlState == state) return true;
    return false;
}

bool OdbcError::hasStateClass(const std::string& stateClass) const {
    // Compares only the beginning, so "08" matches "08S01".
    for (const OdbcDiagnostic& record : diagnostics_)
        if (record.sqlState.starts_with(stateClass)) return true;
    return false;
}

void rethrowAsOdbcError() {
    try {
        // Rethrowing lets the handlers sort by type; the specific ones must precede
        // std::exception, their common base, which would otherwise catch them first.
        throw;
    } catch (const OdbcError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::logic_error&) {
        throw;
    } catch (const std::exception& e) {
        throw OdbcError(maskMessagePasswords(e.what()));
    }
}

}  // namespace platform
