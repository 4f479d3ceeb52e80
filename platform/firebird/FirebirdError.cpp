#include "platform/firebird/FirebirdError.h"

#include "platform/firebird/FirebirdStatus.h"

#include <ibase.h>
#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <algorithm>
#include <new>

namespace platform {

FirebirdError::FirebirdError(const std::string& message, long long code) : std::runtime_error(message) {
    if (code != 0) codes_.push_back(code);
}

FirebirdError::FirebirdError(const std::string& message, std::vector<long long> codes)
    : std::runtime_error(message), codes_(std::move(codes)) {}

bool isRowAlreadyThere(const FirebirdError& error) {
    // A constraint names itself with isc_unique_key_violation; a unique index made without
    // one reports isc_no_dup. Either may come second, behind a code that only says which
    // statement failed, so the whole vector counts.
    const auto& codes = error.codes();
    return std::any_of(codes.begin(), codes.end(),
                       [](long long code) { return code == isc_unique_key_violation || code == isc_no_dup; });
}

void rethrowAsFirebirdError() {
    try {
        throw;
    } catch (const FirebirdError&) {
        throw;
    } catch (const soci::firebird_soci_error& e) {
        throw FirebirdError(e.get_error_message(), statusCodes(e.status_.data(), e.status_.size()));
    } catch (const soci::soci_error& e) {
        throw FirebirdError(e.get_error_message());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw FirebirdError(e.what());
    }
}

}  // namespace platform
