#pragma once
// A failure of the attendance database, carrying Firebird's own message text (what the
// windows put between "Error opening database [" and "]") without the statement and the
// parameter values that the database library appends to its own messages.
#include <stdexcept>
#include <string>

namespace platform {

class FirebirdError : public std::runtime_error {
public:
    explicit FirebirdError(const std::string& message, long long code = 0) : std::runtime_error(message), code_(code) {}
    // Firebird's first error code (isc_...), 0 when the failure did not come from Firebird.
    long long code() const { return code_; }

private:
    long long code_;
};

// Turns whatever the database library threw into a FirebirdError holding Firebird's text.
// Call it from a catch block only; it rethrows the current exception as a FirebirdError.
[[noreturn]] void rethrowAsFirebirdError();

}  // namespace platform
