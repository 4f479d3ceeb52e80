// Every wait of a real export ends: on a BioStar server that hangs in the middle of the
// result (a forwarder that stops, never the shared server itself) and on a clock file that
// is a FIFO, the `clockferry export` command and the window program's AUTO end by
// themselves or within seconds of SIGTERM, the run undone, the lock let go.
#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "tests/clockferry/windows/ClockferryDeployment.h"
#include "tests/fixtures/FrozenMariaDbBioStar.h"
#include "tests/support/RequireMariaDb.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <ostream>
#include <string>

namespace {

using clockferry_test::ClockferryDeployment;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMidFetch = 64 * 1024;

std::size_t countLines(const std::string& text) {
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// Which program runs the export: the command, or the window program without a display.
struct Program {
    const char* name;
    const char* executable;
    QStringList arguments;
};

std::ostream& operator<<(std::ostream& out, const Program& program) { return out << program.name; }

const Program kPrograms[] = {{"Command", "clockferry", {"export"}}, {"WindowAuto", "Clockferry", {"AUTO"}}};

class FrozenBioStar : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override {
        REQUIRE_MARIADB_SERVER();
        bioStar_ = std::make_unique<fixtures::FrozenMariaDbBioStar>();
        common::writeConnectionString(deployment_.registryRoot(), bioStar_->connectionString());
        bioStar_->forwarder().freezeAfterServerBytes(kMidFetch);
    }

    // The export as the scheduler starts it, after the server has frozen.
    void startFrozenRun(QProcess& process) {
        deployment_.start(process, GetParam().arguments, {}, GetParam().executable);
        ASSERT_TRUE(testing_support::waitFor([&] { return bioStar_->forwarder().frozen(); }, std::chrono::seconds(60)))
            << "the export never reached the middle of its result";
    }

    // The run left nothing: no clock line, "Last ID" as it was, no journal; and the next run
    // on a server that answers exports every event once.
    void expectUndoneAndExportedOnceAfter() {
        EXPECT_EQ(testing_support::fileExists(deployment_.clockPath())
                      ? testing_support::readFile(deployment_.clockPath())
                      : std::string(),
                  "");
        EXPECT_EQ(deployment_.lastId(), 1000);
        EXPECT_FALSE(testing_support::fileExists(deployment_.settingsPath() + ".journal"));
        common::writeConnectionString(deployment_.registryRoot(), bioStar_->database().connectionString());
        const auto next = deployment_.runCommand({"export"});
        ASSERT_EQ(next.exitCode, 0) << next.standardError;
        EXPECT_EQ(countLines(testing_support::readFile(deployment_.clockPath())),
                  static_cast<std::size_t>(bioStar_->events()));
        EXPECT_EQ(deployment_.lastId(), 1000 + bioStar_->events());
    }

    ClockferryDeployment deployment_{0};
    std::unique_ptr<fixtures::FrozenMariaDbBioStar> bioStar_;
};

TEST_P(FrozenBioStar, SigtermEndsTheRunWithinFiveSecondsUndoneWithItsStatus) {
    QProcess process;
    startFrozenRun(process);
    const auto asked = Clock::now();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    const auto end = ClockferryDeployment::awaitEnd(process, 5000);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - asked).count(), 5.0);
    ASSERT_TRUE(end.finished) << "still running 5 s after SIGTERM";
    EXPECT_FALSE(end.crashed);
    EXPECT_EQ(end.exitCode, 128 + SIGTERM) << end.standardError;
    EXPECT_NE(end.standardError.find("ended by a signal; nothing kept (exit status 143)"), std::string::npos)
        << end.standardError;
    expectUndoneAndExportedOnceAfter();
}

TEST_P(FrozenBioStar, NoAnswerForTheSetTimeEndsTheRunAsABioStarFailureNamingTheSetting) {
    platform::IniFile(deployment_.settingsPath()).writeInteger("BioStar", "Answer Timeout", 2);
    QProcess process;
    startFrozenRun(process);
    const auto end = ClockferryDeployment::awaitEnd(process, 15000);
    ASSERT_TRUE(end.finished) << "still running long after the answer timeout";
    EXPECT_EQ(end.exitCode, 3) << end.standardError;
    EXPECT_NE(end.standardError.find("BioStar did not answer within 2 seconds (the time is set by \"Answer "
                                     "Timeout\" of [BioStar] in " +
                                     deployment_.settingsPath() + ")"),
              std::string::npos)
        << end.standardError;
    expectUndoneAndExportedOnceAfter();
}

INSTANTIATE_TEST_SUITE_P(Programs, FrozenBioStar, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClockFileNotARegularFile, AFifoIsRefusedNamedAndNothingIsExported) {
    ClockferryDeployment deployment(3);
    ASSERT_EQ(::mkfifo(deployment.clockPath().c_str(), 0644), 0);
    for (const Program& program : kPrograms) {
        const auto end = deployment.runProgram(program.executable, program.arguments, {}, 10000);
        ASSERT_TRUE(end.finished) << program.name << " waits on the FIFO";
        EXPECT_EQ(end.exitCode, 5) << program.name << ": " << end.standardError;
        EXPECT_NE(end.standardError.find("\"" + deployment.clockPath() + "\": it is not a regular file"),
                  std::string::npos)
            << program.name << ": " << end.standardError;
        EXPECT_EQ(deployment.lastId(), 1000);
    }
}

}  // namespace
