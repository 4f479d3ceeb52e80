// The run history beside the settings: entries that read back as written, a file that stays
// within its bound keeping the newest entries, runs of several processes that end together,
// and a torn last line passed over.
#include "common/RunHistory.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using common::RunRecord;

RunRecord record(int number, const std::string& line = "a run line") {
    return {"2026-12-16 10:00:00", "AUTO", "Completed", number % 7, number / 10.0, line + " " + std::to_string(number)};
}

TEST(RunHistory, EntriesReadBackAsWritten) {
    testing_support::TempDir dir;
    const std::string path = common::runHistoryPathFor(dir.file("Clockferry.INI"));
    EXPECT_EQ(path, dir.file("Clockferry.INI.history"));
    common::appendRunRecord(path, record(1));
    // A line quoted from a file may hold anything: it stays one entry.
    common::appendRunRecord(path, record(2, "tab\there, break\nthere, escape \x1b[2J"));
    const auto read = common::readRunHistory(path);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].start, "2026-12-16 10:00:00");
    EXPECT_EQ(read[0].mode, "AUTO");
    EXPECT_EQ(read[0].outcome, "Completed");
    EXPECT_EQ(read[0].exitStatus, 1);
    EXPECT_DOUBLE_EQ(read[0].seconds, 0.1);
    EXPECT_EQ(read[0].line, "a run line 1");
    EXPECT_EQ(read[1].line, "tab\\x09here, break\\x0athere, escape \\x1b[2J 2");
    EXPECT_EQ(common::readRunHistory(path, 1).size(), 1u);
    EXPECT_EQ(common::readRunHistory(path, 1)[0].line, read[1].line);
    EXPECT_TRUE(common::readRunHistory(dir.file("missing.history")).empty());
}

TEST(RunHistory, StaysWithinItsBoundKeepingTheNewest) {
    testing_support::TempDir dir;
    const std::string path = dir.file("Rostermill.INI.history");
    const std::string longLine(500, 'x');
    const int entries = static_cast<int>(3 * common::kRunHistoryBound / longLine.size());
    for (int i = 0; i < entries; ++i) common::appendRunRecord(path, record(i, longLine));
    EXPECT_LE(std::filesystem::file_size(path), common::kRunHistoryBound);
    const auto read = common::readRunHistory(path);
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back().line, longLine + " " + std::to_string(entries - 1));
    // In order, newest last, none missing from the oldest kept on.
    const int first = std::stoi(read.front().line.substr(longLine.size() + 1));
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].line, longLine + " " + std::to_string(first + static_cast<int>(i)));
    }
}

TEST(RunHistory, RunsOfSeveralProcessesEndingTogetherAreAllKept) {
    testing_support::TempDir dir;
    const std::string path = dir.file("Clockferry.INI.history");
    constexpr int kProcesses = 4;
    constexpr int kEach = 200;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0; i < kEach; ++i) common::appendRunRecord(path, record(p * kEach + i));
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(common::readRunHistory(path).size(), static_cast<std::size_t>(kProcesses * kEach));
}

TEST(RunHistory, ATornLastLineIsPassedOver) {
    testing_support::TempDir dir;
    const std::string path = dir.file("Clockferry.INI.history");
    common::appendRunRecord(path, record(1));
    testing_support::writeFile(path, testing_support::readFile(path) + "start=2026-12-16 11:0");
    const auto read = common::readRunHistory(path);
    ASSERT_EQ(read.size(), 1u);
    common::appendRunRecord(path, record(2));
    // The next entry starts on a line of its own, whatever the torn one left.
    const auto after = common::readRunHistory(path);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.back().line, "a run line 2");
    EXPECT_EQ(after.back().start, "2026-12-16 10:00:00");
}

}  // namespace
