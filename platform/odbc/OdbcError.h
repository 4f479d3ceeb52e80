#pragma once
// A failure of the BioStar database, carrying the driver's own message text (what the
// windows put between "Error opening database [" and "]"), without the statement or the
// parameter values that the database library adds to its own messages.
#include <stdexcept>
#include <string>

namespace platform {

class OdbcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns whatever the database library threw into an OdbcError holding the driver's text.
// Call it from a catch block only; it rethrows the current exception as an OdbcError.
[[noreturn]] void rethrowAsOdbcError();

}  // namespace platform
