/*
 * Keeps a database failure as its list of error codes plus either a ready message or a status
 * still to be worded, and sorts failures by those codes. The two functions at the end read nothing
 * but codes(), so telling a repeated key or a refused value from other failures never causes the
 * message to be worded.
 */
#include "platform/firebird/FirebirdError.h"

#include "platform/firebird/FirebirdClient.h"

#include <algorithm>
#include <iterator>

namespace platform {

FirebirdError::FirebirdError(const std::string& message, long long code) : std::runtime_error(message) {
    // Zero means no code: codes_ stays empty and code() still answers 0.
    if (code != 0) codes_.push_back(code);
}

FirebirdError::FirebirdError(const std::string& message, std::vector<long long> codes, long sqlCode)
    : std::runtime_error(message), codes_(std::move(codes)), sqlCode_(sqlCode) {}

// The base class gets an empty text because what() takes the wording from status_ instead.
FirebirdError::FirebirdError(std::shared_ptr<Status> status, std::vector<long long> codes, long sqlCode)
    : std::runtime_error(std::string()), status_(std::move(status)), codes_(std::move(codes)), sqlCode_(sqlCode) {}

const char* FirebirdError::what() const noexcept {
    if (!status_) return std::runtime_error::what();
    return status_->text();
}

bool isValueRefused(const FirebirdError& error) {
    static constexpr long long kAboutTheValues[] = {
        isc_arith_except,  isc_string_truncation, isc_numeric_out_of_range, isc_convert_error,    isc_not_valid,
        isc_not_valid_for, isc_check_constraint,  isc_foreign_key,          isc_malformed_string, isc_except,
        isc_except2,
    };
    const auto& codes = error.codes();
    // One match at any position is enough; an empty list gives false. A repeated key is not in the
    // table, so callers ask isRowAlreadyThere about that.
    return std::any_of(codes.begin(), codes.end(), [](long long code) {
        return std::find(std::begin(kAboutTheValues), std::end(kAboutTheValues), code) != std::end(kAboutTheValues);
    });
}

bool isRowAlreadyThere(const FirebirdError& error) {
    // A constraint names itself with isc_unique_key_violation; a unique index made without
    // one reports isc_no_dup. Either may come second, behind a code that only says which
    // statement failed, so the whole vector counts.
    const auto& codes = error.codes();
    return std::any_of(codes.begin(), codes.end(),
                       [](long long code) { return code == isc_unique_key_violation || code == isc_no_dup; });
}

}  // namespace platform
