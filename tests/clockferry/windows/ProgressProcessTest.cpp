// What `clockferry export` shows of a run while it goes on: on a terminal a bar redrawn in
// place and taken away before the run line, so that the screen ends with clean lines; on a
// pipe a progress line now and then, through the log, and none on a terminal's screen after
// the run. The runs are slowed down by stopping the real program at a stop point (SIGSTOP)
// and letting it go on after a while, or by a BioStar server that hangs; the log's interval
// is shortened to a second with CLOCKFERRY_PROGRESS_INTERVAL.
#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "tests/clockferry/windows/ClockferryDeployment.h"
#include "tests/fixtures/FrozenMariaDbBioStar.h"
#include "tests/support/RequireMariaDb.h"
#include "tests/support/WatchedProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace {

using clockferry_test::ClockferryDeployment;
using testing_support::Stream;

// More than one clock file block (256 KB) of lines: the export stops itself once in the
// middle of its rows, and once more at its end.
constexpr int kEvents = 8000;

std::vector<std::string> environmentOf(const ClockferryDeployment& deployment,
                                       const std::map<std::string, std::string>& changes) {
    std::vector<std::string> entries;
    for (const QString& entry : testing_support::programEnvironment(deployment.registryRoot(), changes).toStringList())
        entries.push_back(entry.toStdString());
    return entries;
}

testing_support::WatchedEnd exportWatched(const ClockferryDeployment& deployment, Stream stream,
                                          const std::map<std::string, std::string>& changes,
                                          std::chrono::milliseconds pause) {
    return testing_support::runWatched({deployment.folder() + "clockferry", "export"},
                                       environmentOf(deployment, changes), stream, std::chrono::seconds(60),
                                       [pause](pid_t pid) {
                                           ::usleep(static_cast<useconds_t>(pause.count() * 1000));
                                           ::kill(pid, SIGCONT);
                                       });
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ExportProgress, OnATerminalTheBarIsRedrawnInPlaceAndClearedBeforeTheRunLine) {
    ClockferryDeployment deployment(kEvents);
    const auto end = exportWatched(deployment, Stream::Terminal, {{"CLOCKFERRY_STOP_AT", "clock-lines-written:19"}},
                                   std::chrono::milliseconds(400));
    ASSERT_TRUE(end.finished) << end.output;
    EXPECT_EQ(end.exitCode, 0) << end.output;
    EXPECT_EQ(deployment.lastId(), 1000 + kEvents);

    // Drawn over itself with a carriage return, never a line feed.
    const std::regex bar(R"(\r\[#*\.*\] \d+/8000 rows  \d+%  [\d.]+ rows/s  about [^\r\n]+ left)");
    EXPECT_TRUE(std::regex_search(end.output, bar)) << end.output;
    // What stays on the screen is the run line alone: the bar left nothing on it or above it.
    const auto screen = testing_support::linesOnScreen(end.output);
    ASSERT_EQ(screen.size(), 1u) << joined(screen);
    EXPECT_EQ(screen[0].rfind("Clockferry: Clockferry AUTO: new clockings; rows read 8000; lines exported 8000;", 0),
              0u)
        << joined(screen);
    EXPECT_TRUE(contains(screen[0], "(exit status 0)")) << joined(screen);
}

TEST(ExportProgress, OnAPipeALineEveryIntervalThroughTheLogAndNoBar) {
    ClockferryDeployment deployment(kEvents);
    const auto end =
        exportWatched(deployment, Stream::Pipe,
                      {{"CLOCKFERRY_STOP_AT", "clock-lines-written:19"}, {"CLOCKFERRY_PROGRESS_INTERVAL", "1"}},
                      std::chrono::milliseconds(1300));
    ASSERT_TRUE(end.finished) << end.output;
    EXPECT_EQ(end.exitCode, 0) << end.output;
    EXPECT_FALSE(contains(end.output, "\r")) << end.output;
    const std::regex line(R"((^|\n)Clockferry: \d+ of 8000 rows \(\d+%\), [\d.]+ rows/s(, about \d+ s left)?\n)");
    EXPECT_TRUE(std::regex_search(end.output, line)) << end.output;
    EXPECT_TRUE(contains(end.output, "Clockferry AUTO: new clockings; rows read 8000; lines exported 8000;"))
        << end.output;
}

// BioStar's answer never comes: the run waits until its answer timeout, shows the wait, and
// ends as a BioStar failure with clean lines.
class WaitForBioStar : public ::testing::TestWithParam<Stream> {
protected:
    void SetUp() override {
        REQUIRE_MARIADB_SERVER();
        bioStar_ = std::make_unique<fixtures::FrozenMariaDbBioStar>();
        common::writeConnectionString(deployment_.registryRoot(), bioStar_->connectionString());
        bioStar_->forwarder().freezeAfterServerBytes(64 * 1024);
        platform::IniFile(deployment_.settingsPath()).writeInteger("BioStar", "Answer Timeout", 4);
    }

    ClockferryDeployment deployment_{0};
    std::unique_ptr<fixtures::FrozenMariaDbBioStar> bioStar_;
};

TEST_P(WaitForBioStar, IsShownWhileItLastsAndLeavesCleanLines) {
    const auto end = testing_support::runWatched({deployment_.folder() + "clockferry", "export"},
                                                 environmentOf(deployment_, {{"CLOCKFERRY_PROGRESS_INTERVAL", "1"}}),
                                                 GetParam(), std::chrono::seconds(60));
    ASSERT_TRUE(end.finished) << end.output;
    EXPECT_EQ(end.exitCode, 3) << end.output;
    ASSERT_TRUE(bioStar_->forwarder().frozen());
    if (GetParam() == Stream::Terminal) {
        EXPECT_TRUE(std::regex_search(end.output, std::regex(R"(\r[-|/\\] waiting for BioStar \(\d+ s\))")))
            << end.output;
        for (const auto& shown : testing_support::linesOnScreen(end.output)) {
            EXPECT_EQ(shown.rfind("Clockferry: ", 0), 0u) << shown;
            EXPECT_FALSE(contains(shown, "waiting")) << shown;
        }
    } else {
        EXPECT_TRUE(std::regex_search(end.output, std::regex(R"((^|\n)Clockferry: waiting for BioStar \(\d+ s\)\n)")))
            << end.output;
        EXPECT_FALSE(contains(end.output, "\r")) << end.output;
    }
    EXPECT_TRUE(contains(end.output, "BioStar did not answer within 4 seconds")) << end.output;
}

INSTANTIATE_TEST_SUITE_P(Streams, WaitForBioStar, ::testing::Values(Stream::Terminal, Stream::Pipe),
                         [](const auto& info) { return info.param == Stream::Terminal ? "Terminal" : "Pipe"; });

}  // namespace
