#pragma once
// A failure of the BioStar database, carrying the driver's own message text (what the
// windows put between "Error opening database [" and "]"): every diagnostic record the
// driver left, one a line, with any password masked, and without the statement.
#include <stdexcept>
#include <string>

namespace platform {

class OdbcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns whatever was thrown into an OdbcError holding its text, passwords masked (an
// OdbcError and an out-of-memory failure go on as they are). Call it from a catch block
// only; it rethrows the current exception.
[[noreturn]] void rethrowAsOdbcError();

}  // namespace platform
