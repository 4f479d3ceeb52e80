#pragma once
// The client library's handles, status vectors and descriptor areas, inside
// platform/firebird only: nothing outside it sees a Firebird type.
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"

#include <ibase.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct FirebirdDatabase::Handles {
    isc_db_handle attachment = 0;
    isc_tr_handle transaction = 0;
    // cancelOperation() reads the attachment from another thread: it holds this while it
    // asks, and open() and close() hold it while they change the attachment, so that a
    // cancel never names an attachment that is being detached.
    std::mutex attachmentGuard;
};

// The error codes (isc_arg_gds entries) of a status vector, in order.
std::vector<long long> statusCodes(const ISC_STATUS* status);

// The messages of a status vector, one a line, as Firebird words them.
std::string statusMessage(const ISC_STATUS* status);

// A status vector kept with copies of the texts it points to (the client reuses their
// storage at its next call), worded through fb_interpret once, when first asked.
struct FirebirdError::Status {
    explicit Status(const ISC_STATUS* status);
    const char* text() noexcept;

private:
    std::vector<ISC_STATUS> vector_;
    std::vector<std::unique_ptr<std::string>> strings_;  // what the vector's text arguments point to
    std::once_flag worded_;
    std::string text_;
};

class FirebirdStatusError {
public:
    // Firebird's codes and SQL code of a failed call, and its text to be worded when asked.
    static FirebirdError from(const ISC_STATUS* status);
};

[[noreturn]] inline void throwStatus(const ISC_STATUS* status) { throw FirebirdStatusError::from(status); }

// An XSQLDA with room for a number of columns or parameters, freed when it goes.
class SqlDescriptor {
public:
    explicit SqlDescriptor(short capacity = 1) { reserve(capacity); }

    XSQLDA* get() const { return area_.get(); }
    // Room for at least capacity entries; what was described before is lost.
    void reserve(short capacity);
    short capacity() const { return area_->sqln; }
    // How many entries the last describe filled in.
    short count() const { return area_->sqld; }
    XSQLVAR& operator[](int index) const { return area_->sqlvar[index]; }

private:
    struct Free {
        void operator()(XSQLDA* area) const { std::free(area); }
    };
    std::unique_ptr<XSQLDA, Free> area_;
};

// A buffer and a NULL indicator for each column a descriptor describes, put in its place.
class ColumnBuffers {
public:
    void bind(const SqlDescriptor& columns);

private:
    std::vector<std::vector<char>> data_;
    std::vector<short> indicators_;
};

}  // namespace platform
