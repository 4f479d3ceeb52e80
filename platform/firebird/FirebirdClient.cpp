/*
 * Turns status vectors into codes, text and exceptions, and allocates the descriptor areas and
 * column buffers used with the client library. FirebirdStatusError::from() reads the codes and SQL
 * code at once, while the text is worded from the copied vector at the first text() call.
 * ColumnBuffers::bind() relies on a descriptor whose count, types and lengths are already filled
 * in.
 */
#include "platform/firebird/FirebirdClient.h"

#include <algorithm>
#include <new>

namespace platform {

std::vector<long long> statusCodes(const ISC_STATUS* status) {
    std::vector<long long> codes;
    // The client's status arrays hold ISC_STATUS_LENGTH entries and always end in time.
    std::size_t i = 0;
    // Entries go in pairs of kind and argument, so the bound leaves room for status[i + 1].
    while (i + 1 < ISC_STATUS_LENGTH && status[i] != isc_arg_end) {
        const ISC_STATUS kind = status[i];
        if (kind == isc_arg_gds) codes.push_back(static_cast<long long>(status[i + 1]));
        // A counted string carries its length and its address: two entries after the kind.
        i += kind == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

std::string statusMessage(const ISC_STATUS* status) {
    std::string message;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor)) {
        if (!message.empty()) message += "\n";
        message += buffer;
    }
    return message;
}

FirebirdError::Status::Status(const ISC_STATUS* status) {
    std::size_t i = 0;
    while (i + 1 < ISC_STATUS_LENGTH && status[i] != isc_arg_end) {
        const ISC_STATUS kind = status[i];
        vector_.push_back(kind);
        // A counted string need not end in a zero byte, so it is copied by its length and stored
        // as a plain isc_arg_string: three entries become two.
        if (kind == isc_arg_cstring) {
            if (i + 2 >= ISC_STATUS_LENGTH) break;
            const char* text = reinterpret_cast<const char*>(status[i + 2]);
            // Each string has its own allocation: when strings_ grows, only the pointers move, and
            // the addresses already in vector_ stay good.
            strings_.push_back(std::make_unique<std::string>(text, static_cast<std::size_t>(status[i + 1])));
            vector_.back() = isc_arg_string;
            vector_.push_back(reinterpret_cast<ISC_STATUS>(strings_.back()->c_str()));
            i += 3;
            continue;
        }
        if (kind == isc_arg_string || kind == isc_arg_interpreted || kind == isc_arg_sql_state) {
            const char* text = reinterpret_cast<const char*>(status[i + 1]);
            strings_.push_back(std::make_unique<std::string>(text ? text : ""));
            vector_.push_back(reinterpret_cast<ISC_STATUS>(strings_.back()->c_str()));
        } else {
            vector_.push_back(status[i + 1]);
        }
        i += 2;
    }
    vector_.push_back(isc_arg_end);
}

const char* FirebirdError::Status::text() noexcept {
    try {
        // If the wording throws, call_once leaves the flag unset, so a later call tries again.
        std::call_once(worded_, [this] { text_ = statusMessage(vector_.data()); });
    } catch (...) {
        return "Firebird reported an error whose text could not be read.";
    }
    return text_.c_str();
}

FirebirdError FirebirdStatusError::from(const ISC_STATUS* status) {
    return FirebirdError(std::make_shared<FirebirdError::Status>(status), statusCodes(status),
                         static_cast<long>(isc_sqlcode(status)));
}

void SqlDescriptor::reserve(short capacity) {
    if (capacity < 1) capacity = 1;
    if (area_ && area_->sqln >= capacity) return;
    // Zeroed memory makes count() 0 until a describe fills the area.
    auto* area = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(capacity)));
    if (!area) throw std::bad_alloc();
    area->version = SQLDA_VERSION1;
    area->sqln = capacity;
    area_.reset(area);
}

void ColumnBuffers::bind(const SqlDescriptor& columns) {
    const auto count = static_cast<std::size_t>(columns.count());
    data_.assign(count, {});
    indicators_.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        XSQLVAR& column = columns[static_cast<int>(i)];
        // A SQL_VARYING value has a short length in front of its text, so sqllen 20 needs 22
        // bytes. The low bit of sqltype only marks a nullable column and is masked off.
        const std::size_t length =
            static_cast<std::size_t>(column.sqllen) + ((column.sqltype & ~1) == SQL_VARYING ? sizeof(short) : 0);
        // Never less than the widest fixed type: the area is read as what sqltype says.
        data_[i].assign(std::max(length, sizeof(ISC_TIMESTAMP)), 0);
        // The descriptor only borrows these addresses: this object must outlive their use, and
        // another bind() replaces the buffers.
        column.sqldata = data_[i].data();
        column.sqlind = &indicators_[i];
    }
}

}  // namespace platform
