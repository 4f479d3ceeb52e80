#pragma once
// A failure of the attendance database, carrying Firebird's own message text (what the
// windows put between "Error opening database [" and "]"), the error codes of Firebird's
// status vector, which tell a row that is there already from a database that failed, and
// the SQL code Firebird gives the failure.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class FirebirdError : public std::runtime_error {
public:
    // A failure found here rather than by Firebird has no code.
    explicit FirebirdError(const std::string& message, long long code = 0);
    FirebirdError(const std::string& message, std::vector<long long> codes, long sqlCode = 0);

    // Firebird's text, one message a line.
    const char* what() const noexcept override;

    // Firebird's first error code (isc_...), 0 when the failure did not come from Firebird.
    long long code() const { return codes_.empty() ? 0 : codes_.front(); }
    // Every error code of Firebird's status vector, in its order; empty when the failure did
    // not come from Firebird.
    const std::vector<long long>& codes() const { return codes_; }
    // The SQL code Firebird derives from the status vector (-803 for a repeated key, -204 for
    // an unknown table), 0 when the failure did not come from Firebird.
    long sqlCode() const { return sqlCode_; }

private:
    // Wording Firebird's messages means reading its message file, line by line: an import
    // that meets a repeated key at nearly every row would pay for that at every row without
    // ever showing the text. The status vector is kept instead and worded when first asked.
    struct Status;
    friend class FirebirdStatusError;  // makes errors from a status vector, inside platform/firebird
    FirebirdError(std::shared_ptr<Status> status, std::vector<long long> codes, long sqlCode);

    std::shared_ptr<Status> status_;  // none when the text was given
    std::vector<long long> codes_;
    long sqlCode_ = 0;
};

// True when Firebird refused an insert because a primary or unique key already holds its
// value: the row is there already. Every other failure (disk full, I/O, a lost connection,
// a database shut down or damaged, a value the table refuses) is false.
bool isRowAlreadyThere(const FirebirdError& error);

// True when Firebird refused a statement because of the values it was given for one row: a
// text too long or a number out of range for its column, a value that does not convert, a
// NOT NULL, CHECK or FOREIGN KEY constraint, an exception raised by a trigger. The same
// statement may work for the next row. A failure of the database or of the way to it (I/O,
// a full disk, a lost connection, a read-only or shut down database, a missing table or
// column) is false: it would fail every row.
bool isValueRefused(const FirebirdError& error);

}  // namespace platform
