// The compact row store behind every query: rows come back exactly as they went in, in
// memory and past the bound in a nameless temporary file, and a temporary folder that
// cannot take them is a clear failure.
#include "platform/DurableFile.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/ResultSpool.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::OdbcError;
using platform::ResultSpool;
using platform::SpoolCell;
using platform::SpoolKind;

// A value-initialised cell is the null one, which is why the two helpers below must set null to
// false even for 0 or an empty text.
SpoolCell null() { return {}; }
SpoolCell integer(std::int64_t value) { return {.null = false, .integer = value}; }
// The view owns nothing, so the tests keep the string it points into alive in a named variable
// until append has returned.
SpoolCell bytes(std::string_view value) { return {.null = false, .bytes = value}; }

// TMPDIR for the length of a test.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const std::string& folder) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer hold it afterwards.
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSetting() {
        // An unset variable and an empty one are different settings: the optional keeps them
        // apart, so the first is unset again and the second is put back as "".
        if (old_)
            setenv("TMPDIR", old_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> old_;
};

// Files this process has open in the folder (a nameless file shows there as "(deleted)").
int openFilesIn(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor can be gone between the listing and the look at its link. With an error
        // code that entry is passed over, where the throwing form would end the test.
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // rfind with position 0 matches at the start alone, so it is a prefix test and whatever
        // follows the folder in the link text, such as "(deleted)", does not matter.
        if (!error && target.rfind(folder, 0) == 0) ++count;
    }
    return count;
}

// Counts names, where openFilesIn counts descriptors. One open file together with no entry is how
// a nameless file is recognised.
int entriesIn(const std::string& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(ResultSpool, WholeNumbersKeepEveryValueAcrossTheSigned64BitRange) {
    // The values sit on both sides of the edges of narrower integers: 127 and 128 for a signed
    // byte, 2147483647 and 2147483648 for signed 32 bits, 4294967295 for unsigned 32 bits. A value
    // stored too narrow or widened with the wrong sign comes back different.
    const std::vector<std::int64_t> values{0,
                                           1,
                                           -1,
                                           127,
                                           128,
                                           -2147483648LL,
                                           2147483647LL,
                                           2147483648LL,
                                           4294967295LL,
                                           std::numeric_limits<std::int64_t>::min(),
                                           std::numeric_limits<std::int64_t>::max()};
    ResultSpool spool({SpoolKind::Integer, SpoolKind::Integer});
    for (std::int64_t value : values) {
        // The null beside each value shows that a null cell neither takes over its neighbour's
        // value nor shifts the row after it.
        SpoolCell row[2] = {integer(value), null()};
        spool.append(row);
    }
    // Writing is closed with finish before the first read. No rewind is needed here: the first
    // read gives the first row.
    spool.finish();
    ASSERT_EQ(spool.rows(), values.size());
    for (std::int64_t value : values) {
        ASSERT_TRUE(spool.read());
        EXPECT_FALSE(spool.cell(0).null);
        EXPECT_EQ(spool.cell(0).integer, value);
        EXPECT_TRUE(spool.cell(1).null);
    }
    EXPECT_FALSE(spool.read());
}

TEST(ResultSpool, BytesComeBackExactlyAndNullIsNotEmpty) {
    // Longer than a 16-bit length can say: 300000 would wrap to 37856, and the comparison below
    // would then fail.
    const std::string big(300000, '\xE9');
    // Each value is one that a text-minded store might change: outer spaces trimmed, "" turned
    // into null, bytes that are not valid UTF-8 replaced. The explicit length 3 keeps "a\0b"
    // whole, since the plain constructor would stop at the zero byte.
    const std::vector<std::optional<std::string>> values{std::string("77 "),
                                                         std::string("  lead"),
                                                         std::string(""),
                                                         std::nullopt,
                                                         std::string("caf\xE9 \xFF\x80"),
                                                         std::string("a\0b", 3),
                                                         big};
    ResultSpool spool({SpoolKind::Bytes});
    for (const auto& value : values) {
        SpoolCell row[1] = {value ? bytes(*value) : null()};
        spool.append(row);
    }
    spool.finish();
    for (const auto& value : values) {
        ASSERT_TRUE(spool.read());
        // For the empty string this expects null to be false, and for nullopt true, so the two
        // cannot be confused.
        EXPECT_EQ(spool.cell(0).null, !value.has_value());
        if (value) EXPECT_EQ(spool.cell(0).bytes, *value);
    }
    EXPECT_FALSE(spool.read());
}

TEST(ResultSpool, PastTheBoundRowsGoToANamelessFileInTmpdirAndComeBackInOrderEachTime) {
    testing_support::TempDir folder;
    TemporaryFolderSetting setting(folder.path());
    // The digits and spaces of the texts alone come to about 95 KB, far past the 4096 given to the
    // spool.
    const std::size_t count = 20000;
    {
        // The spool lives in an inner block so that its destructor has run before the last check
        // counts open files again.
        ResultSpool spool({SpoolKind::Integer, SpoolKind::Bytes, SpoolKind::Integer}, 4096);
        for (std::size_t i = 0; i < count; ++i) {
            // Every third text ends in a space, so row 3 holds "3 " and row 4 holds "4": lengths
            // vary and a lost trailing space shows.
            const std::string text = std::to_string(i) + (i % 3 == 0 ? " " : "");
            // The cast comes before the arithmetic because i is unsigned and the third column
            // needs a negative number. From i = 2148 on, the product no longer fits in a signed
            // 32-bit integer.
            SpoolCell row[3] = {integer(static_cast<std::int64_t>(i) * 1000003), bytes(text),
                                i % 5 == 0 ? null() : integer(-static_cast<std::int64_t>(i))};
            spool.append(row);
        }
        spool.finish();
        // Asserted rather than expected: for rows still in memory, the folder checks below would
        // say nothing about the file.
        ASSERT_TRUE(spool.spilled());
        EXPECT_EQ(openFilesIn(folder.path()), 1) << "the file is in TMPDIR";
        EXPECT_EQ(entriesIn(folder.path()), 0) << "and has no name there";
        // The second pass shows that reading consumes nothing and that rewind also works after
        // read has reported the end.
        for (int pass = 0; pass < 2; ++pass) {
            spool.rewind();
            for (std::size_t i = 0; i < count; ++i) {
                // ASSERT stops at the first wrong row, whose number is printed, instead of
                // reporting thousands that follow from it.
                ASSERT_TRUE(spool.read()) << i;
                ASSERT_EQ(spool.cell(0).integer, static_cast<std::int64_t>(i) * 1000003);
                ASSERT_EQ(spool.cell(1).bytes, std::to_string(i) + (i % 3 == 0 ? " " : ""));
                ASSERT_EQ(spool.cell(2).null, i % 5 == 0);
                // The number is compared for non-null cells alone; the test asks nothing of the
                // integer in a null cell.
                if (i % 5 != 0) ASSERT_EQ(spool.cell(2).integer, -static_cast<std::int64_t>(i));
            }
            EXPECT_FALSE(spool.read());
        }
    }
    EXPECT_EQ(openFilesIn(folder.path()), 0) << "closed with the spool";
}

TEST(ResultSpool, ARowLargerThanTheBoundPassesThroughTheFile) {
    testing_support::TempDir folder;
    TemporaryFolderSetting setting(folder.path());
    const std::string large(100000, 'x');
    ResultSpool spool({SpoolKind::Bytes}, 1024);
    // The 100000-byte row stands between two short ones, so the test covers order as well: what
    // was appended before it must come back before it, and what follows must start at the right
    // place.
    for (const std::string& value : {std::string("small"), large, std::string("after")}) {
        SpoolCell row[1] = {bytes(value)};
        spool.append(row);
    }
    spool.finish();
    EXPECT_TRUE(spool.spilled());
    ASSERT_TRUE(spool.read());
    EXPECT_EQ(spool.cell(0).bytes, "small");
    ASSERT_TRUE(spool.read());
    EXPECT_EQ(spool.cell(0).bytes, large);
    ASSERT_TRUE(spool.read());
    EXPECT_EQ(spool.cell(0).bytes, "after");
}

TEST(ResultSpool, ASmallResultStaysInMemory) {
    testing_support::TempDir folder;
    // TMPDIR names a folder that does not exist, so a spool that tried to make its file there
    // would have nowhere to put it. The appends going through is therefore part of the check.
    TemporaryFolderSetting setting(folder.path() + "no such folder");
    ResultSpool spool({SpoolKind::Integer});
    for (int i = 0; i < 1000; ++i) {
        SpoolCell row[1] = {integer(i)};
        spool.append(row);
    }
    spool.finish();
    EXPECT_FALSE(spool.spilled());
    EXPECT_EQ(spool.rows(), 1000u);
}

// A temporary folder that fills up: the child may write no more than 64 KB to any file,
// which the file system reports as it reports a full disk, by refusing the write.
TEST(ResultSpool, ATemporaryFolderThatFillsUpIsAClearFailureNotACrash) {
    testing_support::TempDir folder;
    TemporaryFolderSetting setting(folder.path());
    // The child's report gets a folder of its own, apart from the one whose path the message must
    // name.
    testing_support::TempDir report;
    const std::string reportPath = report.file("message.txt");
    // The size limit holds for a whole process and its hard part cannot in general be raised
    // again, so it is set in a child and the test program itself stays unlimited.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which
        // is the error the spool has to report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code tells the parent what happened: 0 for a FileError, 3 when nothing was
        // thrown, 4 for another exception.
        int status = 3;
        std::string message;
        try {
            ResultSpool spool({SpoolKind::Bytes}, 4096);
            const std::string value(1000, 'v');
            SpoolCell row[1] = {bytes(value)};
            // A thousand rows of 1000 bytes make 1,000,000 bytes against a limit of 65536. The
            // failure may surface in append or in finish, so both are inside the try.
            for (int i = 0; i < 1000; ++i) spool.append(row);
            spool.finish();
        } catch (const platform::FileError& e) {
            message = e.what();
            status = 0;
        } catch (...) {
            status = 4;
        }
        // The limit applies to this report too; it is short.
        testing_support::writeFile(reportPath, message);
        // _exit leaves without unwinding or exit handlers: the folder objects are destroyed in the
        // parent alone, and test output buffered before the fork is not written twice.
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only after a normal exit, so this is asserted before the code is
    // looked at.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no FileError";
    const std::string message = testing_support::readFile(reportPath);
    std::string named = folder.path();
    named.pop_back();  // the folder as the system's temporary folder names it, without its "/"
    EXPECT_NE(message.find("does not fit in the temporary folder \"" + named + "\""), std::string::npos) << message;
    // The text of EFBIG: the message must carry the system's reason, not just the folder.
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
}

}  // namespace
