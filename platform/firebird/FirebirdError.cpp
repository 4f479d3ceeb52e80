#include "platform/firebird/FirebirdError.h"

#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <new>

namespace platform {

void rethrowAsFirebirdError() {
    try {
        throw;
    } catch (const FirebirdError&) {
        throw;
    } catch (const soci::firebird_soci_error& e) {
        // The status vector reads isc_arg_gds, code, ...: the first code names the failure.
        long long code = e.status_.size() > 1 ? static_cast<long long>(e.status_[1]) : 0;
        throw FirebirdError(e.get_error_message(), code);
    } catch (const soci::soci_error& e) {
        throw FirebirdError(e.get_error_message());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw FirebirdError(e.what());
    }
}

}  // namespace platform
