// A file of lines that several writers append to on Windows: every line kept whole, a torn
// last line ended first, the oldest lines let go past the bound, readers never locked out.
#include "platform/BoundedLineFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::TempDir;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line end and also returns a last line that has none, so "a\nb" counts as
    // two lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(WindowsBoundedLineFile, AppendsEndingATornLineFirst) {
    TempDir dir;
    const std::string path = dir.file("Clockferry.INI.history");
    platform::appendBoundedLine(path, "one\n", 1000, "the run history");
    // Leaves the file as a writer stopped halfway would: a last line without its line end.
    testing_support::writeFile(path, testing_support::readFile(path) + "torn");
    platform::appendBoundedLine(path, "two\n", 1000, "the run history");
    // The torn text is kept as a line of its own, so "two" starts on a new line instead of
    // becoming "torntwo".
    EXPECT_EQ(testing_support::readFile(path), "one\ntorn\ntwo\n");
}

TEST(WindowsBoundedLineFile, KeepsTheNewestLinesWithinTheBound) {
    TempDir dir;
    const std::string path = dir.file("history");
    // The hundred lines come to 790 bytes, ten of 7 and ninety of 8, so the bound of 200 must drop
    // old ones many times over.
    for (int i = 0; i < 100; ++i) platform::appendBoundedLine(path, "line " + std::to_string(i) + "\n", 200, "x");
    const std::string text = testing_support::readFile(path);
    EXPECT_LE(text.size(), 200u);
    const auto lines = linesOf(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "line 99");
    // Skips the five characters of "line " to get the number of the oldest line kept.
    const int first = std::stoi(lines.front().substr(5));
    // Numbers that follow one another up to 99 prove that lines went from the front, whole, with
    // none missing in between.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "line " + std::to_string(first + i));
}

TEST(WindowsBoundedLineFile, WritersTakeTurnsAndReadersAreNeverLockedOut) {
    TempDir dir;
    const std::string path = dir.file("history");
    constexpr int kWriters = 4, kEach = 50;
    std::vector<std::thread> writers;
    // The writers' lock covers no byte of the lines: a reader meanwhile is never refused.
    bool readerRefused = false;
    std::thread reader([&] {
        for (int i = 0; i < 200; ++i) {
            // The reader must allow writing in its sharing flags, because the writers have the
            // file open for that at the same time.
            const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) continue;  // not made yet
            char buffer[4096];
            DWORD read = 0;
            // Clears the last error first, so that a lock violation seen after the loop can come
            // from these reads and not from an earlier call.
            SetLastError(ERROR_SUCCESS);
            while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {}
            if (GetLastError() == ERROR_LOCK_VIOLATION) readerRefused = true;
            CloseHandle(file);
        }
    });
    for (int w = 0; w < kWriters; ++w) {
        // w is captured by value because the loop changes it while the threads run; the other
        // names outlive the threads and are taken by reference.
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                platform::appendBoundedLine(path, "writer " + std::to_string(w) + " line " + std::to_string(i) + "\n",
                                            1 << 20, "x");
            }
        });
    }
    for (auto& writer : writers) writer.join();
    // The flag is a plain bool written by the reader thread. Joining that thread first is what
    // makes reading it below well defined.
    reader.join();
    // The 200 lines take at most 17 bytes each, far below the 1 MB bound, so none may be dropped.
    // A smaller count means that one writer overwrote another.
    EXPECT_EQ(linesOf(testing_support::readFile(path)).size(), static_cast<std::size_t>(kWriters * kEach));
    EXPECT_FALSE(readerRefused);
}

TEST(WindowsBoundedLineFile, AFileThatCannotBeMadeSaysWhat) {
    TempDir dir;
    try {
        platform::appendBoundedLine(dir.file("no folder\\history"), "x\n", 100, "the run history");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The description passed by the caller appears in the message, which is how a user learns
        // which file is meant.
        EXPECT_EQ(std::string(error.what()).rfind("Cannot write the run history \"", 0), 0u) << error.what();
    }
}

}  // namespace
