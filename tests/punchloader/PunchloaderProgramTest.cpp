// Runs the built Punchloader from a temporary folder of its own, so that its log lands there.
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Returns the program's exit code, 127 when it could not be executed, or -1 when the fork failed
// or the program did not exit normally, such as when a signal ended it.
int run(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    // execv wants writable strings, so the pointers lead into these copies. They must stay
    // unchanged until the call, since growing the vector could leave the pointers dangling.
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execv(program.c_str(), argv.data());
        // Unlike exit, this runs none of the test program's exit handlers and does not write out
        // its copied output buffers a second time.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PunchloaderProgram : public ::testing::Test {
protected:
    // The program is copied because its log is expected beside the executable; each test thus
    // starts without a log and leaves the build folder alone.
    void SetUp() override {
        const std::string built = std::string(BIN_DIR) + "/Punchloader";
        ASSERT_TRUE(fileExists(built)) << built;
        std::filesystem::create_directory(folder.file("bin"));
        program = folder.file("bin/Punchloader");
        std::filesystem::copy_file(built, program);
        logPath = folder.file("bin/Punchloader.log");
    }

    // The log's lines after the timestamp, which is checked for its form and cut off.
    std::vector<std::string> logEntries() const {
        std::vector<std::string> entries;
        const std::string log = readFile(logPath);
        const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} )");
        std::size_t start = 0;
        // Stops after the last line end, with start just behind it. For "a\nb" that is 2 while the
        // size is 3, which the check after the loop reports as an unfinished line.
        for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = log.substr(start, end - start);
            std::smatch match;
            EXPECT_TRUE(std::regex_search(line, match, stamp)) << line;
            // A line without a timestamp is kept whole, so that the caller's comparison shows it
            // as well.
            entries.push_back(match.empty() ? line : match.suffix().str());
        }
        EXPECT_EQ(start, log.size()) << "the log ends without a line end";
        return entries;
    }

    TempDir folder;
    std::string program;
    std::string logPath;
};

const std::string kLine = "00001234 01/01/2010 12:00:00 O 0000000542\r\n";

}  // namespace

TEST_F(PunchloaderProgram, LogsArgumentsAndCountsWithoutTouchingTheFile) {
    const std::string clockFile = folder.file("my clocks.dat");
    const std::string content = kLine + "not a clock line\r\n" + kLine;
    writeFile(clockFile, content);
    // Read-only, so that a start which needs to open the file for writing fails for an ordinary
    // user. The content, time and mode are compared afterwards as well, since they would show a
    // change made in spite of this.
    chmod(clockFile.c_str(), 0444);
    struct stat before {};
    stat(clockFile.c_str(), &before);

    EXPECT_EQ(run(program, {clockFile, "AUTO", "MINIMIZED"}), 0);

    EXPECT_EQ(logEntries(),
              std::vector<std::string>{"args: \"" + clockFile + "\" AUTO MINIMIZED; good 2, bad 1 (first bad line 2)"});
    EXPECT_EQ(readFile(clockFile), content);
    struct stat after {};
    stat(clockFile.c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST_F(PunchloaderProgram, AppendsOneLinePerStart) {
    const std::string clockFile = folder.file("Clocks.dat");
    writeFile(clockFile, kLine + kLine);
    EXPECT_EQ(run(program, {clockFile, "AUTO"}), 0);
    // A third line tells the two starts apart: the second entry must say good 3, which also shows
    // that the quoted path led to this file. Its log entry keeps the quotes as received, escaped
    // within the outer pair.
    writeFile(clockFile, kLine + kLine + kLine);
    // A caller that leaves its command line's quotes on the path is understood too.
    EXPECT_EQ(run(program, {"\"" + clockFile + "\"", "AUTO"}), 0);

    EXPECT_EQ(logEntries(), (std::vector<std::string>{"args: \"" + clockFile + "\" AUTO; good 2, bad 0",
                                                      "args: \"\\\"" + clockFile + "\\\"\" AUTO; good 3, bad 0"}));
}

// A missing file still ends with exit code 0 and is told by the log alone; only the start without
// arguments is expected to return 2.
TEST_F(PunchloaderProgram, LogsAMissingFileAsSuch) {
    const std::string clockFile = folder.file("absent.dat");
    EXPECT_EQ(run(program, {clockFile, "AUTO"}), 0);
    EXPECT_EQ(logEntries(), std::vector<std::string>{"args: \"" + clockFile + "\" AUTO; file not found"});
    EXPECT_FALSE(fileExists(clockFile));
}

TEST_F(PunchloaderProgram, LogsAStartWithoutArguments) {
    EXPECT_EQ(run(program, {}), 2);
    EXPECT_EQ(logEntries(), std::vector<std::string>{"args: (none); no clock file given"});
}
