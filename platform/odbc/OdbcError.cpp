#include "platform/odbc/OdbcError.h"

#include "platform/odbc/ConnectionString.h"

#include <soci/odbc/soci-odbc.h>
#include <soci/soci.h>

#include <new>

namespace platform {

void rethrowAsOdbcError() {
    try {
        throw;
    } catch (const OdbcError&) {
        throw;
    } catch (const soci::odbc_soci_error& e) {
        // The driver's diagnostic record alone; the library's own wrapping adds the statement.
        throw OdbcError(maskMessagePasswords(reinterpret_cast<const char*>(e.odbc_error_message())));
    } catch (const soci::soci_error& e) {
        throw OdbcError(maskMessagePasswords(e.get_error_message()));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw OdbcError(maskMessagePasswords(e.what()));
    }
}

}  // namespace platform
