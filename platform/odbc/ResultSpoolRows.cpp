// What both systems' result spools share: the form of a row (a length, the NULL bits, then
// each value as a varint or a length and its bytes) and the buffer that holds rows in
// memory up to the bound. How a spool spills to its temporary file and reads it back is
// each system's own (ResultSpool.cpp, win32/ResultSpool.cpp).
#include "platform/odbc/ResultSpool.h"

#include "platform/odbc/OdbcError.h"

#include <cstring>
#include <limits>

namespace platform {

namespace {

constexpr std::size_t kLengthBytes = 4;
// 64 bits at seven per byte take ten bytes at most.
constexpr std::size_t kMaxVarintBytes = 10;
constexpr std::size_t kFirstCapacity = std::size_t{64} << 10;

// Writes seven bits per byte, lowest first, with the high bit set on all but the last: 300 becomes
// the bytes AC 02. The caller provides the room.
char* putVarint(char* out, std::uint64_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<char>(static_cast<std::uint8_t>(value) | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<char>(value);
    return out;
}

const char* getVarint(const char* in, std::uint64_t& value) {
    value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<std::uint8_t>(*in++);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        // The tenth byte, at shift 63, ends the number whatever its high bit says, so the shift
        // stays below 64.
        if (!(byte & 0x80) || shift >= 63) return in;
    }
}

// Interleaves the signs so that numbers near zero stay short: 0, -1, 1, -2 become 0, 1, 2, 3.
// Without it, -1 would have its top bits set and take ten bytes.
std::uint64_t zigzag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

}  // namespace

// The null bitmap has one bit per column, rounded up to whole bytes: nine columns take two. It is
// computed from kinds_, which must therefore stay declared before nullBytes_ and current_.
ResultSpool::ResultSpool(std::vector<SpoolKind> kinds, std::size_t memoryBound)
    : kinds_(std::move(kinds)),
      nullBytes_((kinds_.size() + 7) / 8),
      memoryBound_(memoryBound == 0 ? 1 : memoryBound),
      current_(kinds_.size()) {}

// Makes room for this many bytes beyond size_. Capacity doubles up to the memory bound, but a
// single row that needs more gets it. The buffer may be replaced, so pointers into it have to be
// taken afterwards.
void ResultSpool::reserve(std::size_t bytes) {
    if (size_ + bytes <= capacity_) return;
    std::size_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
    if (capacity > memoryBound_) capacity = memoryBound_;
    if (capacity < size_ + bytes) capacity = size_ + bytes;
    auto larger = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(larger.get(), buffer_.get(), size_);
    buffer_ = std::move(larger);
    capacity_ = capacity;
}

void ResultSpool::append(const SpoolCell* cells) {
    // An upper estimate, with ten bytes for each varint: the integer 7 beside the text "Ann "
    // counts as 29 bytes but takes 11. Rows can thus spill slightly before the bound is really
    // reached.
    std::size_t need = kLengthBytes + nullBytes_;
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        if (cells[i].null) continue;
        need += kMaxVarintBytes + (kinds_[i] == SpoolKind::Bytes ? cells[i].bytes.size() : 0);
    }
    // The bound is kept before the row goes in, so memory never holds much more than it.
    if (size_ > 0 && size_ + need > memoryBound_) flushToFile();
    reserve(need);
    char* const start = buffer_.get() + size_;
    char* const nulls = start + kLengthBytes;
    // The new buffer is not zeroed and may hold bytes of flushed rows, while only the bits of null
    // cells are set below.
    std::memset(nulls, 0, nullBytes_);
    char* out = nulls + nullBytes_;
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        const SpoolCell& cell = cells[i];
        if (cell.null) {
            // Column 10, for example, is bit 2 of byte 1.
            nulls[i / 8] = static_cast<char>(nulls[i / 8] | (1 << (i % 8)));
        } else if (kinds_[i] == SpoolKind::Integer) {
            out = putVarint(out, zigzag(cell.integer));
        } else {
            out = putVarint(out, cell.bytes.size());
            if (!cell.bytes.empty()) std::memcpy(out, cell.bytes.data(), cell.bytes.size());
            out += cell.bytes.size();
        }
    }
    const std::size_t payload = static_cast<std::size_t>(out - nulls);
    // The length field has 32 bits. size_ has not moved yet, so a refused row does not become part
    // of the data.
    if (payload > std::numeric_limits<std::uint32_t>::max()) {
        throw OdbcError("A row of the query's result is larger than 4 GB.");
    }
    for (std::size_t i = 0; i < kLengthBytes; ++i) start[i] = static_cast<char>((payload >> (8 * i)) & 0xff);
    size_ += kLengthBytes + payload;
    ++rows_;
}

void ResultSpool::finish() {
    if (finished_) return;
    // Once a file exists, rewind() empties the buffer, so the last rows must be written out first.
    if (file_ >= 0 && size_ > 0) flushToFile();
    finished_ = true;
    rewind();
}

bool ResultSpool::read() {
    // The row count decides where the result ends, which is why running out of bytes before it is
    // an error.
    if (rowsRead_ >= rows_) return false;
    if (!fill(kLengthBytes)) throw OdbcError("The query's result ended early in its temporary file.");
    const auto* length = reinterpret_cast<const std::uint8_t*>(buffer_.get() + readAt_);
    std::size_t payload = 0;
    for (std::size_t i = 0; i < kLengthBytes; ++i) payload |= static_cast<std::size_t>(length[i]) << (8 * i);
    // The length is asked for again together with the payload, since readAt_ still stands at the
    // row's start. This call may move or replace the buffer, so the pointers into it are taken
    // only afterwards.
    if (!fill(kLengthBytes + payload)) throw OdbcError("The query's result ended early in its temporary file.");
    const char* const nulls = buffer_.get() + readAt_ + kLengthBytes;
    const char* in = nulls + nullBytes_;
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        SpoolCell& cell = current_[i];
        cell.null = (static_cast<std::uint8_t>(nulls[i / 8]) >> (i % 8)) & 1;
        cell.integer = 0;
        cell.bytes = {};
        if (cell.null) continue;
        std::uint64_t value = 0;
        in = getVarint(in, value);
        if (kinds_[i] == SpoolKind::Integer) {
            cell.integer = unzigzag(value);
        } else {
            // Points into the buffer without copying; the next fill() may shift those bytes.
            cell.bytes = std::string_view(in, static_cast<std::size_t>(value));
            in += value;
        }
    }
    readAt_ += kLengthBytes + payload;
    ++rowsRead_;
    return true;
}

}  // namespace platform
