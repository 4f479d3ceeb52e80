// Where a logged line goes: with standard error as the journal's stream (JOURNAL_STREAM naming
// its device and inode) one line with its priority and nothing else, anywhere else the
// program's name before it. Standard error is a file of the test's for the length of a call.
#include "platform/SystemLog.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using platform::LogLevel;
using testing_support::TempDir;

// What the call wrote to standard error, with JOURNAL_STREAM set by journalStream(the
// identity of the file standing in for standard error) for its length.
std::string standardErrorOf(const std::function<std::string(const struct stat&)>& journalStream,
                            const std::function<void()>& call) {
    TempDir dir;
    const std::string path = dir.file("stderr");
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    struct stat identity {};
    ::fstat(file, &identity);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    const std::string stream = journalStream(identity);
    if (stream.empty())
        ::unsetenv("JOURNAL_STREAM");
    else
        ::setenv("JOURNAL_STREAM", stream.c_str(), 1);
    call();
    ::unsetenv("JOURNAL_STREAM");
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    return testing_support::readFile(path);
}

std::string identityOf(const struct stat& s) {
    return std::to_string(static_cast<unsigned long long>(s.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(s.st_ino));
}

struct StreamCase {
    const char* name;
    std::function<std::string(const struct stat&)> journalStream;
    bool journal;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class LogLineStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(LogLineStream, WritesEachLineOnceWithThePriorityOnlyToTheJournal) {
    const StreamCase& c = GetParam();
    const std::string written = standardErrorOf(c.journalStream, [&] {
        EXPECT_EQ(platform::standardErrorIsJournal(), c.journal);
        platform::logLine("Clockferry", LogLevel::Error, "Error: it failed");
        platform::logLine("Clockferry", LogLevel::Notice, "a notice");
        platform::logLine("Clockferry", LogLevel::Information, "Clockferry AUTO: completed");
        // Line breaks in a message keep it one line, so that no part loses its priority.
        platform::logLine("Clockferry", LogLevel::Error, "first\nsecond\r\nthird");
    });
    if (c.journal) {
        EXPECT_EQ(written,
                  "<3>Error: it failed\n"
                  "<5>a notice\n"
                  "<6>Clockferry AUTO: completed\n"
                  "<3>first / second / third\n");
    } else {
        EXPECT_EQ(written,
                  "Clockferry: Error: it failed\n"
                  "Clockferry: a notice\n"
                  "Clockferry: Clockferry AUTO: completed\n"
                  "Clockferry: first / second / third\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LogLineStream,
    ::testing::Values(StreamCase{"TheJournalsStream", identityOf, true},
                      StreamCase{"NoVariable", [](const struct stat&) { return std::string(); }, false},
                      // A child of a service that writes elsewhere inherits the variable, not the stream.
                      StreamCase{"AnotherInode",
                                 [](const struct stat& s) {
                                     return std::to_string(static_cast<unsigned long long>(s.st_dev)) + ":" +
                                            std::to_string(static_cast<unsigned long long>(s.st_ino) + 1);
                                 },
                                 false},
                      StreamCase{"AnotherDevice",
                                 [](const struct stat& s) {
                                     return std::to_string(static_cast<unsigned long long>(s.st_dev) + 1) + ":" +
                                            std::to_string(static_cast<unsigned long long>(s.st_ino));
                                 },
                                 false},
                      StreamCase{"TrailingText", [](const struct stat& s) { return identityOf(s) + "x"; }, false},
                      StreamCase{"NoInode",
                                 [](const struct stat& s) {
                                     return std::to_string(static_cast<unsigned long long>(s.st_dev)) + ":";
                                 },
                                 false},
                      StreamCase{"NotNumbers", [](const struct stat&) { return std::string("journal"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
