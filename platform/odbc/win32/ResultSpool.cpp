#include "platform/odbc/ResultSpool.h"

#include "platform/DurableFile.h"
#include "platform/FileStatus.h"

#include "platform/odbc/OdbcError.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/win32/WideText.h"

// The same spool as on POSIX, its rows kept in the same form; only the temporary file
// differs. Windows has no file without a name: the file is opened to be deleted when its
// last handle closes (FILE_FLAG_DELETE_ON_CLOSE), which the system does however the
// process ends, and shared with nobody meanwhile. The descriptor the header keeps is the C
// runtime's for the handle; the reads and writes go to the handle itself.

namespace platform {

namespace {

constexpr std::size_t kLengthBytes = 4;
constexpr std::size_t kMaxVarintBytes = 10;
constexpr std::size_t kFirstCapacity = std::size_t{64} << 10;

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
        if (!(byte & 0x80) || shift >= 63) return in;
    }
}

std::uint64_t zigzag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A file in the folder that goes when it is closed, or when the process ends however it
// ends; -1 with the system's error in `error` when it cannot be made.
int openNamelessFile(const std::string& folder, DWORD& error) {
    static std::atomic<unsigned> counter{0};
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
    prefix += "query-result-" + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = prefix + std::to_string(counter.fetch_add(1));
        HANDLE file = CreateFileW(wideFromCodePage(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error == ERROR_FILE_EXISTS) continue;
            return -1;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
        if (fd >= 0) return fd;
        CloseHandle(file);
        error = ERROR_TOO_MANY_OPEN_FILES;
        return -1;
    }
    return -1;
}

}  // namespace

ResultSpool::ResultSpool(std::vector<SpoolKind> kinds, std::size_t memoryBound)
    : kinds_(std::move(kinds)),
      nullBytes_((kinds_.size() + 7) / 8),
      memoryBound_(memoryBound == 0 ? 1 : memoryBound),
      current_(kinds_.size()) {}

ResultSpool::~ResultSpool() {
    if (file_ >= 0) _close(file_);
}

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
    std::memset(nulls, 0, nullBytes_);
    char* out = nulls + nullBytes_;
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        const SpoolCell& cell = cells[i];
        if (cell.null) {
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
    if (payload > std::numeric_limits<std::uint32_t>::max()) {
        throw OdbcError("A row of the query's result is larger than 4 GB.");
    }
    for (std::size_t i = 0; i < kLengthBytes; ++i) start[i] = static_cast<char>((payload >> (8 * i)) & 0xff);
    size_ += kLengthBytes + payload;
    ++rows_;
}

void ResultSpool::fileFailure(const char* action, int error) const {
    std::string text;
    if (std::strcmp(action, "create") == 0) {
        text = "Cannot create a temporary file for the query's result in the folder \"" + folder_ + "\": ";
    } else if (std::strcmp(action, "write") == 0) {
        text = "The query's result does not fit in the temporary folder \"" + folder_ + "\": ";
    } else {
        text = "Cannot read back the query's result from its temporary file in \"" + folder_ + "\": ";
    }
    throw FileError(text + systemErrorText(static_cast<unsigned long>(error)), error);
}

void ResultSpool::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handleOf(file_), data, chunk, &written, nullptr))
            fileFailure("write", static_cast<int>(GetLastError()));
        if (written == 0) fileFailure("write", ERROR_DISK_FULL);
        data += written;
        size -= written;
    }
}

void ResultSpool::flushToFile() {
    if (file_ < 0) {
        folder_ = platform::temporaryFolder();
        DWORD error = ERROR_FILE_EXISTS;
        file_ = openNamelessFile(folder_, error);
        if (file_ < 0) fileFailure("create", static_cast<int>(error));
    }
    writeAll(buffer_.get(), size_);
    size_ = 0;
}

void ResultSpool::finish() {
    if (finished_) return;
    if (file_ >= 0 && size_ > 0) flushToFile();
    finished_ = true;
    rewind();
}

void ResultSpool::rewind() {
    rowsRead_ = 0;
    readAt_ = 0;
    if (file_ >= 0) {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(handleOf(file_), start, nullptr, FILE_BEGIN))
            fileFailure("read", static_cast<int>(GetLastError()));
        size_ = 0;
    }
}

bool ResultSpool::fill(std::size_t bytes) {
    if (size_ - readAt_ >= bytes) return true;
    if (file_ < 0) return false;
    // Keep the unread tail, then read on behind it.
    const std::size_t unread = size_ - readAt_;
    if (unread > 0 && readAt_ > 0) std::memmove(buffer_.get(), buffer_.get() + readAt_, unread);
    size_ = unread;
    readAt_ = 0;
    reserve(bytes > size_ ? bytes - size_ : 0);
    while (size_ < bytes) {
        const std::size_t room = capacity_ - size_;
        DWORD got = 0;
        if (!ReadFile(handleOf(file_), buffer_.get() + size_, room > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room),
                      &got, nullptr))
            fileFailure("read", static_cast<int>(GetLastError()));
        if (got == 0) return false;
        size_ += got;
    }
    return true;
}

bool ResultSpool::read() {
    if (rowsRead_ >= rows_) return false;
    if (!fill(kLengthBytes)) throw OdbcError("The query's result ended early in its temporary file.");
    const auto* length = reinterpret_cast<const std::uint8_t*>(buffer_.get() + readAt_);
    std::size_t payload = 0;
    for (std::size_t i = 0; i < kLengthBytes; ++i) payload |= static_cast<std::size_t>(length[i]) << (8 * i);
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
            cell.bytes = std::string_view(in, static_cast<std::size_t>(value));
            in += value;
        }
    }
    readAt_ += kLengthBytes + payload;
    ++rowsRead_;
    return true;
}

}  // namespace platform
