#pragma once
// A failure of the attendance database, carrying Firebird's own message text (what the
// windows put between "Error opening database [" and "]") without the statement and the
// parameter values that the database library appends to its own messages, and Firebird's
// error codes, which tell a row that is there already from a database that failed.
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class FirebirdError : public std::runtime_error {
public:
    explicit FirebirdError(const std::string& message, long long code = 0);
    FirebirdError(const std::string& message, std::vector<long long> codes);

    // Firebird's first error code (isc_...), 0 when the failure did not come from Firebird.
    long long code() const { return codes_.empty() ? 0 : codes_.front(); }
    // Every error code of Firebird's status vector, in its order; empty when the failure did
    // not come from Firebird.
    const std::vector<long long>& codes() const { return codes_; }

private:
    std::vector<long long> codes_;
};

// True when Firebird refused an insert because a primary or unique key already holds its
// value: the row is there already. Every other failure (disk full, I/O, a lost connection,
// a database shut down or damaged, a value the table refuses) is false.
bool isRowAlreadyThere(const FirebirdError& error);

// Turns whatever the database library threw into a FirebirdError holding Firebird's text.
// Call it from a catch block only; it rethrows the current exception as a FirebirdError.
[[noreturn]] void rethrowAsFirebirdError();

}  // namespace platform
