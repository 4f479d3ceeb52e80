/*
 * Drives ProgressReporter with a clock that the tests move by hand, so runs of many seconds take
 * no real waiting. The fixture owns the clock; the reporter reads it through a callback and the
 * recording output through a reference, so both see the same time. The output notes each call with
 * its time since the start, and the tests check spacing, counts and texts on that record. On a
 * terminal the reporter redraws a status and clears it at the end; elsewhere it logs a line at
 * long intervals.
 */
#include "common/ProgressReporter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using common::ProgressReporter;
using Clock = ProgressReporter::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// What the reporter showed, and when by the test's clock.
struct Shown {
    enum Kind { Status, Cleared, Logged } kind;
    Clock::duration at;
    std::string text;
};

class RecordedOutput : public common::ProgressOutput {
public:
    explicit RecordedOutput(const Clock::time_point& now) : now_(now) {}
    void showStatus(const std::string& text) override { shown.push_back({Shown::Status, now_ - start_, text}); }
    void clearStatus() override { shown.push_back({Shown::Cleared, now_ - start_, {}}); }
    void logLine(const std::string& text) override { shown.push_back({Shown::Logged, now_ - start_, text}); }
    int columns() override { return 80; }

    std::vector<Shown> of(Shown::Kind kind) const {
        std::vector<Shown> found;
        for (const Shown& s : shown)
            if (s.kind == kind) found.push_back(s);
        return found;
    }
    std::vector<Shown> shown;

private:
    // A reference, so the output sees each move of the fixture's clock without being told.
    const Clock::time_point& now_;
    // Copied once at construction from now_, which must stay declared above it because members are
    // initialised in declaration order.
    Clock::time_point start_ = now_;
};

class Pacing : public ::testing::Test {
protected:
    ProgressReporter reporter(bool onTerminal) {
        // The callback holds the fixture's this pointer, so a reporter must not outlive its test.
        return ProgressReporter(output_, onTerminal, [this] { return now_; });
    }
    // A million rows, the clock moving on by step at each.
    void runMillionRows(ProgressReporter& reporter, Clock::duration step) {
        constexpr std::int64_t kRows = 1'000'000;
        reporter.setMaximum(kRows);
        for (std::int64_t row = 1; row <= kRows; ++row) {
            now_ += step;
            reporter.setPosition(row);
        }
        reporter.finish();
    }
    static void expectApart(const std::vector<Shown>& shown, Clock::duration interval) {
        // Compares neighbours only, so a list of one or none passes; the tests check the count
        // separately.
        for (std::size_t i = 1; i < shown.size(); ++i)
            EXPECT_GE(shown[i].at - shown[i - 1].at, interval) << "shown again too soon: " << shown[i].text;
    }

    // Must come before output_, which copies this value as its start when it is constructed.
    Clock::time_point now_ = Clock::time_point() + std::chrono::hours(1);
    RecordedOutput output_{now_};
};

TEST_F(Pacing, NotOnATerminalALineEveryTenSecondsOfALongRun) {
    ProgressReporter r = reporter(false);
    runMillionRows(r, microseconds(30));  // 30 s
    const auto lines = output_.of(Shown::Logged);
    // The first line comes just after 10 s, so a third would be due just after 30 s, when the run
    // is already over.
    ASSERT_EQ(lines.size(), 2u);
    expectApart(lines, seconds(10));
    EXPECT_GE(lines[0].at, seconds(10));
    // rfind with position 0 tests for a prefix. Row 333333 falls at 9.99999 s, so 333334 is the
    // first row past ten seconds.
    EXPECT_EQ(lines[0].text.rfind("333334 of 1000000 rows (33%), ", 0), 0u) << lines[0].text;
    EXPECT_TRUE(output_.of(Shown::Status).empty());
    EXPECT_TRUE(output_.of(Shown::Cleared).empty());
}

TEST_F(Pacing, NotOnATerminalNothingForARunShorterThanTenSeconds) {
    ProgressReporter r = reporter(false);
    runMillionRows(r, microseconds(9));  // 9 s
    // Looks at the whole record, so finish() must not log a closing line either.
    EXPECT_TRUE(output_.shown.empty());
}

TEST_F(Pacing, OnATerminalARedrawAtMostEveryTenthOfASecondThenCleared) {
    ProgressReporter r = reporter(true);
    runMillionRows(r, microseconds(30));
    const auto draws = output_.of(Shown::Status);
    expectApart(draws, milliseconds(100));
    // A tenth of a second is 3333.3 steps of 30 µs, so a draw falls on every 3334th row at the
    // earliest, which makes about 299 in 30 s. The lower bound leaves some slack.
    EXPECT_GE(draws.size(), 290u);
    EXPECT_LE(draws.size(), 300u);
    EXPECT_TRUE(output_.of(Shown::Logged).empty());
    ASSERT_FALSE(output_.shown.empty());
    EXPECT_EQ(output_.shown.back().kind, Shown::Cleared);
    EXPECT_EQ(output_.of(Shown::Cleared).size(), 1u);
}

TEST_F(Pacing, OnATerminalAFastRunDrawsNothing) {
    ProgressReporter r = reporter(true);
    runMillionRows(r, std::chrono::nanoseconds(50));  // 50 ms
    EXPECT_TRUE(output_.of(Shown::Status).empty());
}

TEST_F(Pacing, TheWaitForBioStarOnATerminalAfterASecondThenAtEveryTick) {
    ProgressReporter r = reporter(true);
    r.waitingForBioStar();
    for (int tick = 0; tick < 25; ++tick) {
        now_ += milliseconds(100);
        r.tick();
    }
    const auto draws = output_.of(Shown::Status);
    // Ticks 10 to 25 draw, both included, which makes 16. The last text says 3 s because 2.5 s is
    // rounded up.
    ASSERT_EQ(draws.size(), 16u);  // from 1.0 s to 2.5 s
    EXPECT_EQ(draws.front().at, seconds(1));
    EXPECT_EQ(draws.front().text, "- waiting for BioStar (1 s)");
    EXPECT_EQ(draws.back().text, "/ waiting for BioStar (3 s)");

    // Once the answer is there, the ticks show nothing and the bar follows.
    r.setMaximum(10);
    // The rate counts from setMaximum, not from the start of the wait: one row in this second
    // gives 1 row/s, and the nine rows left take 9 s.
    now_ += seconds(1);
    r.tick();
    r.setPosition(1);
    ASSERT_EQ(output_.of(Shown::Status).size(), 17u);
    EXPECT_EQ(output_.of(Shown::Status).back().text,
              "[###" + std::string(33, '.') + "] 1/10 rows  10%  1 rows/s  about 9 s left");
}

TEST_F(Pacing, TheWaitForBioStarElsewhereALineEveryTenSecondsOfTheRun) {
    ProgressReporter r = reporter(false);
    // Lines are due 10 s and 20 s after the reporter was made, but their text counts from the
    // start of the wait, two seconds later: hence 8 s and 18 s.
    now_ += seconds(2);
    r.waitingForBioStar();
    for (int tick = 0; tick < 250; ++tick) {
        now_ += milliseconds(100);
        r.tick();
    }
    const auto lines = output_.of(Shown::Logged);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "waiting for BioStar (8 s)");
    EXPECT_EQ(lines[1].text, "waiting for BioStar (18 s)");
    // The rows go on counting from the last line.
    r.setMaximum(100);
    // The ticks ended at 27 s, so this reaches 30 s, ten after the last line. 50 rows in 3 s are
    // 16.7 per second, shown as 17.
    now_ += seconds(3);
    r.setPosition(50);
    EXPECT_EQ(output_.of(Shown::Logged).size(), 3u);
    EXPECT_EQ(output_.of(Shown::Logged).back().text, "50 of 100 rows (50%), 17 rows/s, about 3 s left");
}

TEST_F(Pacing, AWaitThatHasJustBegunSaysNothingEvenWhenALineIsDue) {
    ProgressReporter r = reporter(false);
    // A line falls due at 10 s, when the wait is only half a second old. It is held back until the
    // wait has lasted one second, at 10.5 s.
    now_ += milliseconds(9500);
    r.waitingForBioStar();
    for (int tick = 0; tick < 10; ++tick) {
        now_ += milliseconds(100);
        r.tick();
    }
    const auto lines = output_.of(Shown::Logged);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at, milliseconds(10500));
    EXPECT_EQ(lines[0].text, "waiting for BioStar (1 s)");
}

TEST_F(Pacing, NothingAfterTheEnd) {
    ProgressReporter r = reporter(true);
    r.setMaximum(10);
    // Clears the status even though no bar was drawn. The second finish() below must add nothing,
    // so one entry remains.
    r.finish();
    now_ += seconds(5);
    r.setPosition(5);
    r.waitingForBioStar();
    now_ += seconds(5);
    r.tick();
    r.finish();
    ASSERT_EQ(output_.shown.size(), 1u);
    EXPECT_EQ(output_.shown[0].kind, Shown::Cleared);
}

TEST(ProgressLogInterval, TenSecondsUnlessATestNamesWholeSeconds) {
    const struct {
        const char* value;
        milliseconds interval;
    } cases[] = {{nullptr, seconds(10)}, {"1", seconds(1)},    {"3600", seconds(3600)}, {"0", seconds(10)},
                 {"-2", seconds(10)},    {"1.5", seconds(10)}, {"x", seconds(10)},      {"", seconds(10)}};
    // The variable changes between calls in one process, so the interval must be read afresh each
    // time. Zero, negative, fractional, non-numeric and empty values fall back to ten seconds. A
    // null value stands for an unset variable, and the variable is removed at the end so that
    // later tests don't inherit it.
    for (const auto& c : cases) {
        if (c.value)
            ::setenv("CLOCKFERRY_PROGRESS_INTERVAL", c.value, 1);
        else
            ::unsetenv("CLOCKFERRY_PROGRESS_INTERVAL");
        EXPECT_EQ(common::progressLogInterval(), c.interval) << (c.value ? c.value : "(unset)");
    }
    ::unsetenv("CLOCKFERRY_PROGRESS_INTERVAL");
}

}  // namespace
