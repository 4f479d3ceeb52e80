#pragma once
// A failure of the BioStar database, carrying the driver's own message text (what the
// windows put between "Error opening database [" and "]"): every diagnostic record the
// driver left, one a line, with any password masked, and without the statement. Each record
// keeps its SQLSTATE and the driver's native code, so that a caller can tell a connection
// that was lost or a statement that timed out from a statement the database refused.
//
// Only the BioStar database and its driver raise it. A fault of the program's own use of a
// query (a column it never asked for, a row after the last) is a std::logic_error, and a
// temporary file that cannot be written a platform::FileError.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

struct OdbcDiagnostic {
    std::string sqlState;  // five characters, "08S01"; empty when the driver gave none
    std::int32_t nativeCode = 0;
    std::string text;  // passwords masked
};

class OdbcError : public std::runtime_error {
public:
    // A failure the driver described in no record (it gave a value without its length, or
    // BioStar holds a value a number column cannot be read as).
    explicit OdbcError(const std::string& message) : std::runtime_error(message) {}
    // The driver's records; message is their texts, one a line.
    OdbcError(const std::string& message, std::vector<OdbcDiagnostic> diagnostics)
        : std::runtime_error(message), diagnostics_(std::move(diagnostics)) {}

    const std::vector<OdbcDiagnostic>& diagnostics() const { return diagnostics_; }
    // The first record's SQLSTATE and native code; empty and 0 without records.
    std::string sqlState() const { return diagnostics_.empty() ? std::string() : diagnostics_.front().sqlState; }
    std::int32_t nativeCode() const { return diagnostics_.empty() ? 0 : diagnostics_.front().nativeCode; }

    // The connection went away or could not be made (SQLSTATE class 08).
    bool isConnectionFailure() const { return hasStateClass("08"); }
    // A time-out of the login or of a statement (HYT00, HYT01).
    bool isTimeout() const { return hasState("HYT00") || hasState("HYT01"); }
    // The statement was cancelled from another thread (HY008).
    bool isCancelled() const { return hasState("HY008"); }

    bool hasState(const std::string& state) const;
    bool hasStateClass(const std::string& stateClass) const;

private:
    std::vector<OdbcDiagnostic> diagnostics_;
};

// Turns whatever was thrown into an OdbcError holding its text, passwords masked (an
// OdbcError and an out-of-memory failure go on as they are). Call it from a catch block
// only; it rethrows the current exception.
[[noreturn]] void rethrowAsOdbcError();

}  // namespace platform
