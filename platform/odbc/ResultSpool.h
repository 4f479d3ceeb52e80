#pragma once
// The rows of a query result, kept compact until every row is in and then read back in
// order. Up to a bound of a few megabytes they stay in memory; past it they go to a
// temporary file in the system's temporary folder (TMPDIR, else /tmp) that has no name
// from the moment it is opened, so that it disappears when the spool goes or the process
// ends, however it ends. Memory therefore stays flat however many rows a result holds.
//
// Usage:
//   platform::ResultSpool spool({platform::SpoolKind::Integer, platform::SpoolKind::Bytes});
//   platform::SpoolCell cells[2] = {{.null = false, .integer = 7}, {.null = false, .bytes = "Ann "}};
//   spool.append(cells);                      // throws OdbcError when the temporary file fails
//   spool.finish();
//   for (spool.rewind(); spool.read();) use(spool.cell(0).integer, spool.cell(1).bytes);
//
// A row is a four-byte length, a bitmap of its null cells, then each other cell: a whole
// number as a variable-length zigzag integer, bytes as their variable-length count and the
// bytes as they came. Rows come back exactly as they went in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class SpoolKind : std::uint8_t { Integer, Bytes };

struct SpoolCell {
    bool null = true;
    std::int64_t integer = 0;  // Integer cells
    std::string_view bytes;    // Bytes cells; when read back, valid until the next read()
};

class ResultSpool {
public:
    static constexpr std::size_t kDefaultMemoryBound = std::size_t{4} << 20;

    explicit ResultSpool(std::vector<SpoolKind> kinds, std::size_t memoryBound = kDefaultMemoryBound);
    ~ResultSpool();
    ResultSpool(const ResultSpool&) = delete;
    ResultSpool& operator=(const ResultSpool&) = delete;

    // Adds a row: one cell per kind, in order. Throws OdbcError when the temporary file
    // cannot be created or written (a full temporary folder, for one).
    void append(const SpoolCell* cells);
    // Ends the writing; every row is then in memory or in the file.
    void finish();

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return kinds_.size(); }
    // Whether the rows went to the temporary file.
    bool spilled() const { return file_ >= 0; }

    // Reading, after finish(): rewind(), then read() until it returns false. Each read()
    // makes the next row the current one.
    void rewind();
    bool read();
    const SpoolCell& cell(std::size_t column) const { return current_[column]; }

private:
    void reserve(std::size_t bytes);
    void flushToFile();
    void writeAll(const char* data, std::size_t size);
    // Makes at least `bytes` unread bytes available; false at the end of the data.
    bool fill(std::size_t bytes);
    [[noreturn]] void fileFailure(const char* action, int error) const;

    std::vector<SpoolKind> kinds_;
    std::size_t nullBytes_;
    std::size_t memoryBound_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;  // bytes in buffer_ (written, or read in and not yet consumed)
    std::size_t rows_ = 0;
    std::string folder_;
    int file_ = -1;
    bool finished_ = false;
    // Reading.
    std::size_t readAt_ = 0;
    std::size_t rowsRead_ = 0;
    std::vector<SpoolCell> current_;
};

}  // namespace platform
