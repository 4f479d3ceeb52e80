#include "platform/firebird/FirebirdError.h"

#include <ibase.h>

#include <algorithm>

namespace platform {

FirebirdError::FirebirdError(const std::string& message, long long code) : std::runtime_error(message) {
    if (code != 0) codes_.push_back(code);
}

FirebirdError::FirebirdError(const std::string& message, std::vector<long long> codes, long sqlCode)
    : std::runtime_error(message), codes_(std::move(codes)), sqlCode_(sqlCode) {}

bool isRowAlreadyThere(const FirebirdError& error) {
    // A constraint names itself with isc_unique_key_violation; a unique index made without
    // one reports isc_no_dup. Either may come second, behind a code that only says which
    // statement failed, so the whole vector counts.
    const auto& codes = error.codes();
    return std::any_of(codes.begin(), codes.end(),
                       [](long long code) { return code == isc_unique_key_violation || code == isc_no_dup; });
}

}  // namespace platform
