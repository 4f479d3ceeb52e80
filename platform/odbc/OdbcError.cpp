#include "platform/odbc/OdbcError.h"

#include "platform/odbc/ConnectionString.h"

#include <new>

namespace platform {

void rethrowAsOdbcError() {
    try {
        throw;
    } catch (const OdbcError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw OdbcError(maskMessagePasswords(e.what()));
    }
}

}  // namespace platform
