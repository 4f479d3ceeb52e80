// The real `clockferry export` as a systemd service runs it: standard error a pipe, and
// JOURNAL_STREAM naming that pipe's device and inode (taken with stat of the process's own
// descriptor 2, as fstat gives it). Each line goes once, with its priority, to standard
// error, and the system log is never tried (strace watches for /dev/log). JOURNAL_STREAM
// naming another stream leaves both copies as they were. Punch Loader is a script beside
// the program; its end shows in the same lines.
#include "platform/IniFile.h"
#include "tests/clockferry/windows/ClockferryDeployment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using clockferry_test::ClockferryDeployment;
using testing_support::readFile;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct JournalCase {
    const char* name;
    const char* streamOf;  // the descriptor JOURNAL_STREAM names: "2" standard error, "1" standard output
    const char* loader;    // Punch Loader's script; nullptr: Punch Loader off
    int exitCode;
    std::vector<std::string> lines;  // each the whole of one line of standard error
    bool systemLogTried;
};

void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.name; }

class JournalStream : public ::testing::TestWithParam<JournalCase> {};

TEST_P(JournalStream, EachLineGoesOnceWhereTheStreamSays) {
    if (!testing_support::fileExists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    const JournalCase& c = GetParam();
    ClockferryDeployment deployment(3);
    const std::string loader = deployment.folder() + "loader.sh";
    if (c.loader) {
        testing_support::writeFile(loader, c.loader);
        ::chmod(loader.c_str(), 0755);
        platform::IniFile ini(deployment.settingsPath());
        ini.writeBool("Interface", "Run Punch Loader", true);
        ini.writeString("Interface", "Punch Loader path", loader);
    }
    const std::string trace = deployment.folder() + "trace.txt";
    const auto end = deployment.runCommandThrough(
        "/bin/sh",
        {"-c", QString("JOURNAL_STREAM=$(stat -L -c '%d:%i' /proc/self/fd/%1) && export JOURNAL_STREAM && "
                       "exec /usr/bin/strace -f -qq -e trace=connect,sendto,sendmsg -o '%2' \"$0\" \"$@\"")
                   .arg(c.streamOf, QString::fromStdString(trace))},
        {"export"});
    ASSERT_TRUE(end.finished) << end.standardError;
    EXPECT_EQ(end.exitCode, c.exitCode) << end.standardError;

    // Every line, and no other (the run line's length varies: its time is cut out).
    std::vector<std::string> lines = linesOf(end.standardError);
    for (auto& line : lines) {
        const auto seconds = line.find(" s; ");
        if (seconds != std::string::npos)
            line.replace(line.rfind("; ", seconds) + 2, seconds - line.rfind("; ", seconds) - 2, "T");
    }
    std::vector<std::string> expected;
    for (const auto& line : c.lines) {
        std::string text = line;
        for (std::string::size_type at; (at = text.find("{folder}")) != std::string::npos;)
            text.replace(at, 8, deployment.folder());
        expected.push_back(text);
    }
    EXPECT_EQ(lines, expected) << end.standardError;
    EXPECT_EQ(contains(readFile(trace), "/dev/log"), c.systemLogTried) << readFile(trace);
    // The clockings are exported whatever Punch Loader did.
    EXPECT_EQ(readFile(deployment.clockPath()),
              ClockferryDeployment::lineOf(0) + ClockferryDeployment::lineOf(1) + ClockferryDeployment::lineOf(2));
    EXPECT_EQ(deployment.lastId(), 1003);
}

const char* const kFailingLoader = "#!/bin/sh\necho \"cannot write its log\" >&2\nexit 1\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, JournalStream,
    ::testing::Values(
        JournalCase{"JournalCompleted",
                    "2",
                    "#!/bin/sh\nexit 0\n",
                    0,
                    {"<6>Clockferry AUTO: new clockings; rows read 3; lines exported 3; Last ID 1000 -> 1003; Punch "
                     "Loader started, exit status 0; T s; completed (exit status 0)"},
                    false},
        // The loader's own line reaches the journal as it wrote it; the journal gives it the
        // stream's default priority.
        JournalCase{"JournalPunchLoaderFails",
                    "2",
                    kFailingLoader,
                    1,
                    {"cannot write its log",
                     "<3>Error: Punch Loader \"{folder}loader.sh\" ended with exit status 1. The clockings stay "
                     "exported: the clock file \"{folder}Clocks.dat\" and \"Last ID\" were saved before Punch Loader "
                     "was started. Load that file with Punch Loader by hand; do not export them again.",
                     "<3>Clockferry AUTO: new clockings; rows read 3; lines exported 3; Last ID 1000 -> 1003; Punch "
                     "Loader started, exit status 1; T s; exported, but Punch Loader failed; the clockings stay "
                     "exported (exit status 1)"},
                    false},
        JournalCase{"OtherStream",
                    "1",
                    nullptr,
                    0,
                    {"Clockferry: Clockferry AUTO: new clockings; rows read 3; lines exported 3; Last ID 1000 -> 1003; "
                     "Punch Loader not started; T s; completed (exit status 0)"},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
