// The result spool's temporary file on Windows: in the temporary folder (TMP) while the
// spool lives, opened to be deleted on close, so gone with it; rows back in order each time.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/DurableFile.h"
#include "platform/odbc/ResultSpool.h"
#include "platform/win32/WideText.h"
#include "tests/support/TempDir.h"

using platform::ResultSpool;
using platform::SpoolCell;
using platform::SpoolKind;

namespace {

// TMP, where Windows' temporary folder comes from, for the length of a test.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const std::string& folder) {
        wchar_t old[MAX_PATH + 1];
        const DWORD length = GetEnvironmentVariableW(L"TMP", old, MAX_PATH + 1);
        // On success the length leaves out the terminator, so it is at most MAX_PATH. Zero means
        // no value was read, and a larger number is the size that would be needed, with no usable
        // text in the buffer.
        if (length > 0 && length <= MAX_PATH) old_ = std::wstring(old, length);
        SetEnvironmentVariableW(L"TMP", platform::wideFromCodePage(folder).c_str());
    }
    // A null value removes the variable, which is how a TMP that was not set before is restored.
    ~TemporaryFolderSetting() { SetEnvironmentVariableW(L"TMP", old_.empty() ? nullptr : old_.c_str()); }

private:
    std::wstring old_;
};

int entriesIn(const std::string& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(ResultSpool, PastTheBoundRowsGoToAFileInTmpThatGoesWithTheSpool) {
    testing_support::TempDir folder;
    TemporaryFolderSetting setting(folder.path());
    const std::size_t count = 20000;
    {
        ResultSpool spool({SpoolKind::Integer, SpoolKind::Bytes}, 4096);
        for (std::size_t i = 0; i < count; ++i) {
            // The text grows by i % 7 bytes of 0xE9: row 7 is just "7", row 13 is "13" and six of
            // them. Lengths change from row to row, and the bytes are not plain ASCII.
            const std::string text = std::to_string(i) + std::string(i % 7, '\xe9');
            SpoolCell row[2] = {{.null = false, .integer = static_cast<std::int64_t>(i) * -1000003},
                                i % 5 == 0 ? SpoolCell{} : SpoolCell{.null = false, .bytes = text}};
            spool.append(row);
        }
        spool.finish();
        ASSERT_TRUE(spool.spilled());
        // Here the file does have a name while the spool is alive, so one entry is expected; the
        // inner block then destroys the spool before the count of zero.
        EXPECT_EQ(entriesIn(folder.path()), 1) << "the file is in TMP";
        for (int pass = 0; pass < 2; ++pass) {
            // Each pass starts from the first row again, so the second one proves that the file
            // can be read more than once.
            spool.rewind();
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_TRUE(spool.read()) << i;
                ASSERT_EQ(spool.cell(0).integer, static_cast<std::int64_t>(i) * -1000003);
                ASSERT_EQ(spool.cell(1).null, i % 5 == 0);
                if (i % 5 != 0) ASSERT_EQ(spool.cell(1).bytes, std::to_string(i) + std::string(i % 7, '\xe9'));
            }
            EXPECT_FALSE(spool.read());
        }
    }
    EXPECT_EQ(entriesIn(folder.path()), 0) << "gone with the spool";
}

TEST(ResultSpool, ATemporaryFolderThatIsNotThereIsAClearFailure) {
    testing_support::TempDir folder;
    const std::string missing = folder.file("missing");
    TemporaryFolderSetting setting(missing);
    // With a bound of 16, one 64-byte value is already too much, so two rows are enough to need
    // the file.
    ResultSpool spool({SpoolKind::Bytes}, 16);
    const std::string text(64, 'x');
    SpoolCell row[1] = {{.null = false, .bytes = text}};
    // Outside the try on purpose: the first append is expected to succeed, and the missing folder
    // to matter at the second.
    spool.append(row);
    try {
        spool.append(row);
        FAIL() << "spilled into a missing folder";
    } catch (const platform::FileError& error) {
        // Compares the beginning of the message alone, because the system's own reason follows the
        // colon.
        EXPECT_EQ(
            std::string(error.what())
                .rfind("Cannot create a temporary file for the query's result in the folder \"" + missing + "\": ", 0),
            0u)
            << error.what();
    }
}

}  // namespace
