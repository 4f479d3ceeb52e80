/*
 * Runs the clock export from start to end against a small database, an INI file and a clock file
 * in a temporary directory, and compares what is left on disk, in the report and at a scripted
 * host that stands in for the window. A test writes the INI text and the events first, then sets
 * up Punch Loader or the host's callbacks if it needs them, then runs and checks. The database
 * connection, the settings state and the host live as long as one test, so a second run in a test
 * starts from what the first left. Cancels, signals and nested runs are brought in through the
 * host's pump callbacks, which the run calls while it works. The parameterized suites reuse the
 * same fixture and feed it tables of cases.
 */
#include "clockferry/run/ExportJournal.h"
#include "clockferry/run/ExportRun.h"
#include "platform/IniFile.h"
#include "platform/Termination.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "tests/clockferry/run/ScriptedExportHost.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <map>

#include <signal.h>
#include <sys/stat.h>
#include <ostream>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using namespace clockferry;
using fixtures::BioStarEvent;
using fixtures::bioStarTime;
using testing_support::fileExists;
using testing_support::readFile;
using testing_support::waitForFile;
using testing_support::writeFile;

// The clock file has CR LF after each line, the last one included, so expected texts append this
// to the final line too.
constexpr const char* kLineEnd = "\r\n";

// The keys of an INI file as "Section/Key=Value", sorted, for comparing what a run left.
std::vector<std::string> iniEntries(const std::string& path) {
    // Entries before any section header would come out with an empty section, as "/Key=Value". A
    // key written twice stays twice, so a run that appends a key instead of replacing it makes the
    // comparison fail.
    std::vector<std::string> entries;
    std::istringstream in(readFile(path));
    std::string line, section;
    while (std::getline(in, line)) {
        // getline splits at the line feed and leaves the carriage return. It has to go before the
        // test for an empty line, as a blank line in a CR LF file reads as a lone "\r".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[') {
            // For "[Readers]" the closing bracket is at index 8, so 7 characters from index 1 give
            // "Readers".
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        entries.push_back(section + "/" + line);
    }
    // Sorting makes the comparison independent of where in the file the run puts the keys it adds.
    std::sort(entries.begin(), entries.end());
    return entries;
}

class ExportRunTest : public ::testing::Test {
protected:
    // The directory exists but holds no INI file and no clock file yet; a test that writes none
    // sees the run's behaviour on a first start. The value "1234" sits in custom field 1, which
    // the default column sFieldValue1 reads, so Ann's clockings print as 00001234 and Bob's "55"
    // as 00000055.
    ExportRunTest() : db(dir.file("BioStar.db")), connection(db.connectionString()) {
        db.addUser({.userIdn = 1, .userId = "7", .name = "Ann", .customFields = {{1, "1234"}}});
        db.addUser({.userIdn = 2, .userId = "8", .name = "Bob", .customFields = {{1, "55"}}});
        // The path contains a blank on purpose of the tests that start it: a command line split at
        // blanks would not find the program. There is no file there yet, and nothing is started
        // until a test sets state.punchLoader.run.
        state.punchLoader.path = dir.file("punch loader.sh");
    }

    std::string iniPath() const { return dir.file("Clockferry.INI"); }
    std::string clockPath() const { return dir.file("Clocks.dat"); }
    // An empty string means that the program got no argument at all, which is a run mode of its
    // own; it is not passed on as an empty argument.
    common::ProgramEnvironment environmentWith(const std::string& firstArgument) const {
        common::ProgramEnvironment environment{dir.path(), iniPath(), dir.path(), {}};
        if (!firstArgument.empty()) environment.arguments.push_back(firstArgument);
        return environment;
    }
    // The -1 stands for a missing key and so differs from a stored 0. Tests rely on that to tell
    // that a run wrote the key even when it exported nothing.
    std::int64_t storedLastId() const { return platform::IniFile(iniPath()).readInteger("Data File", "Last ID", -1); }

    // Each call builds a new ExportRun over the same state, connection and host, as if the user
    // started another export. The report is copied out before the run object goes out of scope. A
    // test that needs the run object itself, for example to call it from a callback, has to build
    // its own.
    common::RunOutcome runExport(const ExportRequest& request = {}, const std::string& firstArgument = "") {
        ExportRun run(environmentWith(firstArgument), state, connection, host);
        const common::RunOutcome outcome = run.run(request);
        lastReport = run.lastReport();
        return outcome;
    }
    // What the last runExport() did.
    ExportReport lastReport;

    // A Punch Loader that writes its arguments, one a line, next to itself.
    void installPunchLoader() {
        // The script fills a temporary file and renames it at the end, so whoever waits for
        // args.txt never reads half of it. The file is emptied first, so it exists even with no
        // arguments. With one argument a line, a path wrongly split at its blanks shows up as
        // extra lines.
        writeFile(state.punchLoader.path,
                  "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")/args.txt\"\n"
                  ": > \"$out.tmp\"\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                  "mv \"$out.tmp\" \"$out\"\n");
        // The file needs its execute bits before the run, or the start fails with "Permission
        // denied".
        chmod(state.punchLoader.path.c_str(), 0755);
        state.punchLoader.run = true;
    }

    // The order of these members matters: the database file lies in the directory and the
    // connection string comes from the database, so each is built after what it uses. Destruction
    // goes the other way, which closes the connection before the files under it go.
    testing_support::TempDir dir;
    fixtures::BioStarFixture db;
    platform::OdbcConnection connection;
    ClockferryState state;
    testing_support::ScriptedExportHost host;
};

// Times are whole seconds, so tests add seconds to this base: kNoon2010 + 61 is printed as
// 12:01:01.
const std::int64_t kNoon2010 = bioStarTime(2010, 1, 1, 12, 0, 0);

TEST_F(ExportRunTest, NewClockingsExportEndToEnd) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n17=BOTH\r\n[Data File]\r\nLast ID=1000\r\n");
    // Of the five rows two are exported. 999 is not above the stored 1000, 1003 has code 60, which
    // is not among the default codes, and 1004 comes from reader 99, which the INI text does not
    // name. Reader 17 is set to BOTH, so its letter is not fixed by the settings; the row with
    // tnaEvent 1 comes out as O.
    db.addEvents({
        {.logIdn = 999, .dateTime = kNoon2010 - 60, .readerIdn = 542, .eventIdn = 43, .userId = 7},
        {.logIdn = 1001, .dateTime = kNoon2010, .readerIdn = 542, .eventIdn = 43, .userId = 7},
        {.logIdn = 1003, .dateTime = kNoon2010 + 5, .readerIdn = 542, .eventIdn = 60, .userId = 7},  // code not wanted
        {.logIdn = 1004, .dateTime = kNoon2010 + 6, .readerIdn = 99, .eventIdn = 43, .userId = 7},  // reader not set up
        {.logIdn = 1005, .dateTime = kNoon2010 + 61, .readerIdn = 17, .eventIdn = 151, .userId = 8, .tnaEvent = 1},
    });
    installPunchLoader();
    // Events are handled once per row, and again while Punch Loader runs after the rows.
    int rowPumps = 0;
    // The convert button is disabled while rows are handled and enabled again before Punch Loader
    // is waited for, so this counts the pumps of the row phase alone: two rows, two pumps. The
    // total in host.pumps depends on how long the loader takes and cannot be compared exactly.
    host.onPump = [&](int) { rowPumps += host.convertEnabled ? 0 : 1; };

    EXPECT_EQ(runExport(), common::RunOutcome::Completed);

    // The employee number is padded with zeros to 8 digits and the reader number to 10, so 17
    // becomes 0000000017. The lines have fixed columns, and a change of any width breaks the
    // reader of the file.
    EXPECT_EQ(readFile(clockPath()), std::string("00001234 01/01/2010 12:00:00 O 0000000542") + kLineEnd +
                                         "00000055 01/01/2010 12:01:01 O 0000000017" + kLineEnd);
    // The stored number is the largest log number exported, not the number of rows.
    EXPECT_EQ(storedLastId(), 1005);
    // The run writes back the settings it found missing, with their defaults: a delay of 3600, a
    // timeout of 120, the two paths and the employee column. The event codes also ran on a
    // default, yet no key for them appears. The reader entries must survive the rewrite unchanged.
    EXPECT_EQ(iniEntries(iniPath()),
              (std::vector<std::string>{"Auto Download/Delay=3600", "BioStar/Answer Timeout=120",
                                        "Data File/File Name=" + dir.file("BIOSTAR.MDF"), "Data File/Last ID=1005",
                                        "Output File/Path=" + clockPath(), "Readers/17=BOTH", "Readers/542=OUT",
                                        "System/Employee Number Field Name=sFieldValue1"}));
    // A run without errors still leaves Error.txt, but empty. The assertion stops the test here if
    // the file is missing, since its content could not tell a missing file from an empty one.
    ASSERT_TRUE(fileExists(dir.file("Error.txt")));
    EXPECT_EQ(readFile(dir.file("Error.txt")), "");
    ASSERT_TRUE(waitForFile(dir.file("args.txt"), std::chrono::seconds(10)));
    EXPECT_EQ(readFile(dir.file("args.txt")), clockPath() + "\nAUTO\n");

    EXPECT_EQ(host.labels, std::vector<std::string>{"Records to process = 2"});
    EXPECT_EQ(host.progressMaximum, 2);
    EXPECT_EQ(host.progressPosition, 2);
    EXPECT_EQ(rowPumps, 2);
    EXPECT_EQ(host.convertStates, (std::vector<bool>{false, true}));
    EXPECT_TRUE(host.closeButtonShown);
    EXPECT_EQ(host.informations, std::vector<std::string>{"************ Finished ************\rExported : 2"});
    EXPECT_TRUE(host.errors.empty());
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(state.readers.findReader("542"), "OUT");
}

TEST_F(ExportRunTest, LogNumbersFrom2To31UpAreAskedForAndStoredUnsigned) {
    // 3000000000 is above 2147483647, so it does not fit a signed 32-bit number; read as one it
    // would be -1294967296, and both events would count as new. The row 2999999999 must stay out
    // and shows that the comparison is made with the unsigned value.
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=3000000000\r\n");
    db.addEvents({{.logIdn = 2999999999LL, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7},
                  {.logIdn = 3000000001LL, .dateTime = kNoon2010 + 1, .readerIdn = 542, .userId = 7}});
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    EXPECT_EQ(readFile(clockPath()), std::string("00001234 01/01/2010 12:00:01 O 0000000542") + kLineEnd);
    // The key is read as text because the written form matters: 3000000001 stored through a signed
    // 32-bit number would appear as "-1294967295".
    EXPECT_EQ(platform::IniFile(iniPath()).readString("Data File", "Last ID", ""), "3000000001");
}

// Both dates stand for the midnight at which the day begins, and both midnights belong to the
// range.
struct DateRangeCase {
    const char* name;
    CalendarDate from;
    CalendarDate to;
    std::vector<std::string> times;  // of the lines expected, in order
};

// GoogleTest finds this overload by the type of its argument and prints the case's name in failure
// messages; without it the parameter would be shown as raw bytes.
void PrintTo(const DateRangeCase& c, std::ostream* os) { *os << c.name; }

// Derives from the common fixture, so each range starts with a new directory, database and state
// and no case sees the clock file of another.
class ExportRunDateRange : public ExportRunTest, public ::testing::WithParamInterface<DateRangeCase> {};

TEST_P(ExportRunDateRange, ExportsFromFirstMidnightToLastMidnightAndKeepsLastId) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=1000\r\n");
    // The times sit on both sides of each limit. For 15 to 16 March, 2001 is one second too early,
    // 2002 to 2004 are in, and 2005 at noon on the 16th is out, because the range ends at 16/03
    // 00:00:00. For 15 to 15 March the two limits meet and 2002 alone is left.
    db.addEvents({
        {.logIdn = 2001, .dateTime = bioStarTime(2010, 3, 14, 23, 59, 59), .readerIdn = 542, .userId = 7},
        {.logIdn = 2002, .dateTime = bioStarTime(2010, 3, 15, 0, 0, 0), .readerIdn = 542, .userId = 7},
        {.logIdn = 2003, .dateTime = bioStarTime(2010, 3, 15, 0, 0, 1), .readerIdn = 542, .userId = 7},
        {.logIdn = 2004, .dateTime = bioStarTime(2010, 3, 16, 0, 0, 0), .readerIdn = 542, .userId = 7},
        {.logIdn = 2005, .dateTime = bioStarTime(2010, 3, 16, 12, 0, 0), .readerIdn = 542, .userId = 7},
    });
    const DateRangeCase& c = GetParam();
    EXPECT_EQ(runExport({ExportKind::DateRange, c.from, c.to}), common::RunOutcome::Completed);
    std::string expected;
    for (const auto& time : c.times) expected += "00001234 " + time + " O 0000000542" + kLineEnd;
    EXPECT_EQ(readFile(clockPath()), expected);
    // A date range does not look at "Last ID" and does not move it, although all five log numbers
    // are above 1000. The next ordinary run therefore still exports these events, even those a
    // range has already written.
    EXPECT_EQ(storedLastId(), 1000);
}

// The last argument turns each case's name into the end of the test's name. GoogleTest accepts
// letters, digits and underscores there and wants the names unique, so a new case needs a name of
// that form.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ExportRunDateRange,
    ::testing::Values(DateRangeCase{"SameDayOnlyItsMidnight", {2010, 3, 15}, {2010, 3, 15}, {"15/03/2010 00:00:00"}},
                      DateRangeCase{"TwoDaysUpToTheSecondMidnight",
                                    {2010, 3, 15},
                                    {2010, 3, 16},
                                    {"15/03/2010 00:00:00", "15/03/2010 00:00:01", "16/03/2010 00:00:00"}},
                      DateRangeCase{"ReversedNothing", {2010, 3, 16}, {2010, 3, 15}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportRunTest, EmptyResultCreatesTheClockFileKeepsLastIdAndStartsNoPunchLoader) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=1000\r\n");
    // The loader is installed and switched on, so that its absence later shows a decision of the
    // run: with no rows there is nothing to load.
    installPunchLoader();
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    ASSERT_TRUE(fileExists(clockPath()));
    EXPECT_EQ(readFile(clockPath()), "");
    EXPECT_EQ(storedLastId(), 1000);
    EXPECT_EQ(host.labels, std::vector<std::string>{"Records to process = 0"});
    EXPECT_EQ(host.informations, std::vector<std::string>{"************ Finished ************\rExported : 0"});
    // The report is checked besides the file, as a missing args.txt alone could also mean a loader
    // that was started and failed before it wrote.
    EXPECT_FALSE(lastReport.punchLoaderStarted);
    EXPECT_FALSE(fileExists(dir.file("args.txt")));
}

TEST_F(ExportRunTest, OnlyConfiguredReadersAreAskedForInSectionOrder) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n17=IN\r\n");
    // No "Last ID" is in the INI text, so the run starts from 0 and log number 1 is already new.
    // The lines follow the log numbers, 1 before 3, and not the order of the readers in the
    // section.
    db.addEvents({{.logIdn = 1, .dateTime = kNoon2010, .readerIdn = 17, .userId = 7},
                  {.logIdn = 2, .dateTime = kNoon2010, .readerIdn = 99, .userId = 7},
                  {.logIdn = 3, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7}});
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    EXPECT_EQ(readFile(clockPath()), std::string("00001234 01/01/2010 12:00:00 I 0000000017") + kLineEnd +
                                         "00001234 01/01/2010 12:00:00 O 0000000542" + kLineEnd);
    // The reader table keeps the order of the INI section, 542 before 17, and is not sorted by
    // number. The count is asserted first because the next lines index into the table.
    ASSERT_EQ(state.readers.count(), 2u);
    EXPECT_EQ(state.readers.entries()[0].number, "542");
    EXPECT_EQ(state.readers.entries()[1].number, "17");
}

TEST_F(ExportRunTest, RowsOfAReaderWithoutDirectionAreCountedNotWrittenAndMoveLastId) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n17=\r\n");
    // Reader 17 is listed but has no direction, which is not the same as an unlisted reader: its
    // rows are fetched, counted and passed over, while those of an unlisted reader are not asked
    // for.
    db.addEvents({{.logIdn = 10, .dateTime = kNoon2010, .readerIdn = 17, .userId = 7},
                  {.logIdn = 11, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7},
                  {.logIdn = 12, .dateTime = kNoon2010, .readerIdn = 17, .userId = 8}});
    installPunchLoader();
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    EXPECT_EQ(readFile(clockPath()), std::string("00001234 01/01/2010 12:00:00 O 0000000542") + kLineEnd);
    // 12 is the number of a skipped row. Moving past it means that skipped clockings do not come
    // back in a later run, even after the reader gets a direction. The finished message counts 3
    // rows for the same reason, though one line was written.
    EXPECT_EQ(storedLastId(), 12);
    EXPECT_EQ(host.informations, std::vector<std::string>{"************ Finished ************\rExported : 3"});
    EXPECT_TRUE(waitForFile(dir.file("args.txt"), std::chrono::seconds(10)));
    // Said in the run line, so that the first unattended run shows it.
    EXPECT_EQ(lastReport.skippedWithoutDirection, (std::map<std::int64_t, std::int64_t>{{17, 2}}));
    // The mode in the text comes from this argument and not from the report; the run above was
    // started without a first argument.
    const std::string line = describeExportRun(lastReport, common::RunMode::Auto);
    EXPECT_NE(line.find("; reader 17 has no direction: 2 clockings skipped; "), std::string::npos) << line;
}

TEST_F(ExportRunTest, TwoRunsAppendToTheSameClockFile) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n");
    writeFile(clockPath(), "kept line\r\n");
    db.addEvent({.logIdn = 1, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7});
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    // The second event is added between the runs. The second run must start from the "Last ID" of
    // 1 that the first one stored; otherwise the first clocking would be in the file twice.
    db.addEvent({.logIdn = 2, .dateTime = kNoon2010 + 1, .readerIdn = 542, .userId = 7});
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    EXPECT_EQ(readFile(clockPath()), std::string("kept line\r\n") + "00001234 01/01/2010 12:00:00 O 0000000542" +
                                         kLineEnd + "00001234 01/01/2010 12:00:01 O 0000000542" + kLineEnd);
    EXPECT_EQ(storedLastId(), 2);
}

struct PunchLoaderCase {
    const char* name;
    bool minimized;
    std::string clockFileName;
    std::vector<std::string> tail;  // arguments after the clock file path
};

void PrintTo(const PunchLoaderCase& c, std::ostream* os) { *os << c.name; }

class ExportRunPunchLoader : public ExportRunTest, public ::testing::WithParamInterface<PunchLoaderCase> {};

TEST_P(ExportRunPunchLoader, StartedWithTheClockFileAndItsWordsAsSeparateArguments) {
    const PunchLoaderCase& c = GetParam();
    const std::string clockFile = dir.file(c.clockFileName);
    // The path is given in the INI text here, so the name under test reaches both the clock file
    // and the loader's first argument by way of the settings.
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Output File]\r\nPath=" + clockFile + "\r\n");
    db.addEvent({.logIdn = 1, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7});
    installPunchLoader();
    state.punchLoader.minimized = c.minimized;
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    ASSERT_TRUE(waitForFile(dir.file("args.txt"), std::chrono::seconds(10)));
    // The expected text has one line per argument. A path such as "my clocks $(x) & 'y'.dat" stays
    // on one line only if it is handed over as a single argument; through a shell it would be
    // split at the blanks and partly expanded.
    std::string expected = clockFile + "\n";
    for (const auto& word : c.tail) expected += word + "\n";
    EXPECT_EQ(readFile(dir.file("args.txt")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ExportRunPunchLoader,
    ::testing::Values(PunchLoaderCase{"Normal", false, "Clocks.dat", {"AUTO"}},
                      PunchLoaderCase{"Minimized", true, "Clocks.dat", {"AUTO", "MINIMIZED"}},
                      PunchLoaderCase{"PathWithBlanksAndShellCharacters", false, "my clocks $(x) & 'y'.dat", {"AUTO"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Punch Loader starts after the commit, is waited for, and whatever becomes of it the
// clockings stay exported: the box names the program and the cause, the run line says how
// it ended, and the run mode's end follows as ever.
struct PunchLoaderEndCase {
    const char* name;
    const char* script;  // the loader's text; nullptr: no program at its path
    // Used when there is a script to write; the case without a program leaves it at 0.
    mode_t mode;
    common::RunOutcome outcome;
    // The words about Punch Loader in the run line, without the "; " that the test adds on both
    // sides to make sure nothing else stands between them and their neighbours.
    const char* inRunLine;
    const char* errorBegins;  // after "Punch Loader \"<path>\""; empty: no box
};

void PrintTo(const PunchLoaderEndCase& c, std::ostream* os) { *os << c.name; }

class ExportRunPunchLoaderEnd : public ExportRunTest, public ::testing::WithParamInterface<PunchLoaderEndCase> {};

TEST_P(ExportRunPunchLoaderEnd, IsReportedAndTheClockingsStayExported) {
    const PunchLoaderEndCase& c = GetParam();
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=1000\r\n");
    db.addEvent({.logIdn = 1001, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7});
    if (c.script) {
        writeFile(state.punchLoader.path, c.script);
        chmod(state.punchLoader.path.c_str(), c.mode);
    }
    // The switch is set here and not by installPunchLoader(), which would put its own working
    // script over the one of the case.
    state.punchLoader.run = true;

    EXPECT_EQ(runExport({}, "TIMED"), c.outcome);

    EXPECT_EQ(readFile(clockPath()), std::string("00001234 01/01/2010 12:00:00 O 0000000542") + kLineEnd);
    EXPECT_EQ(storedLastId(), 1001);
    // With the commit done before the loader starts, no journal may be left for any of these ends;
    // a later run would otherwise have something to undo.
    EXPECT_FALSE(fileExists(dir.file("Clockferry.INI.journal")));
    const std::string line = describeExportRun(lastReport, common::RunMode::Timed);
    EXPECT_NE(line.find("; lines exported 1; Last ID 1000 -> 1001; " + std::string(c.inRunLine) + "; "),
              std::string::npos)
        << line;
    // The status in the run line has to agree with what exitStatusFor gives for the same outcome,
    // so whoever reads the log and whoever checks the process see one number.
    EXPECT_NE(line.find("(exit status " + std::to_string(common::exitStatusFor(c.outcome)) + ")"), std::string::npos)
        << line;
    if (*c.errorBegins == '\0') {
        EXPECT_TRUE(host.errors.empty());
    } else {
        ASSERT_EQ(host.errors.size(), 1u);
        const std::string named = "Punch Loader \"" + state.punchLoader.path + "\" ";
        // rfind with position 0 looks for a match at the very start and nowhere else, so this
        // tests how the message begins.
        EXPECT_EQ(host.errors[0].rfind(named + c.errorBegins, 0), 0u) << host.errors[0];
        EXPECT_NE(host.errors[0].find("The clockings stay exported: the clock file \"" + clockPath() +
                                      "\" and \"Last ID\" were saved before Punch Loader was started."),
                  std::string::npos)
            << host.errors[0];
    }
    // A TIMED program counts down to its next run whatever Punch Loader did.
    EXPECT_EQ(host.countdowns, std::vector<std::int64_t>{3600});
}

// The first three failures are starts that the system refuses, the last two are programs that ran.
// "not a program" is executable but has no "#!" line, so the kernel answers "Exec format error"; a
// start that falls back to a shell would run it as a script and end differently. In the signal
// case "$$" is the script's own process, which kills itself with signal 9.
INSTANTIATE_TEST_SUITE_P(
    Ends, ExportRunPunchLoaderEnd,
    ::testing::Values(
        PunchLoaderEndCase{"Succeeds", "#!/bin/sh\nexit 0\n", 0755, common::RunOutcome::Completed,
                           "Punch Loader started, exit status 0", ""},
        PunchLoaderEndCase{"Missing", nullptr, 0, common::RunOutcome::PunchLoaderFailed,
                           "Punch Loader could not be started: No such file or directory",
                           "could not be started: No such file or directory."},
        PunchLoaderEndCase{"NotExecutable", "#!/bin/sh\nexit 0\n", 0644, common::RunOutcome::PunchLoaderFailed,
                           "Punch Loader could not be started: Permission denied",
                           "could not be started: Permission denied."},
        PunchLoaderEndCase{"NoProgramTheSystemRuns", "not a program\n", 0755, common::RunOutcome::PunchLoaderFailed,
                           "Punch Loader could not be started: Exec format error",
                           "could not be started: Exec format error."},
        PunchLoaderEndCase{"ExitsWithOne", "#!/bin/sh\necho cannot write its log >&2\nexit 1\n", 0755,
                           common::RunOutcome::PunchLoaderFailed, "Punch Loader started, exit status 1",
                           "ended with exit status 1."},
        PunchLoaderEndCase{"KilledBySignal", "#!/bin/sh\nkill -KILL $$\n", 0755, common::RunOutcome::PunchLoaderFailed,
                           "Punch Loader started, ended by signal 9 (Killed)", "was ended by signal 9 (Killed)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportRunTest, PunchLoaderIsWaitedForWithTheWindowsEventsHandled) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n");
    db.addEvent({.logIdn = 1, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7});
    const std::string release = dir.file("release");
    // The loader goes on until the release file exists, and the pump callback below is what
    // creates it. A run that waited without pumping would never return, so this test hangs, rather
    // than fails, if the pumping is lost.
    writeFile(state.punchLoader.path, "#!/bin/sh\nwhile [ ! -e '" + release + "' ]; do sleep 0.05; done\nexit 3\n");
    chmod(state.punchLoader.path.c_str(), 0755);
    state.punchLoader.run = true;
    // The window is alive while Punch Loader runs: events keep being handled until it ends.
    host.onPump = [&](int pump) {
        if (pump == 20) writeFile(release, "");
    };
    EXPECT_EQ(runExport(), common::RunOutcome::PunchLoaderFailed);
    EXPECT_GE(host.pumps, 20);
    // The 3 is the script's own exit status, so the run has collected the real end of the process.
    // punchLoaderEnd must hold a value here, which it does once the run has seen the loader end.
    EXPECT_EQ(lastReport.punchLoaderEnd->exitStatus, 3);
    // Its box comes before the end of the run, as a failure during the run would.
    ASSERT_EQ(host.errors.size(), 1u);
    // A failed loader does not take away the finished message: one clocking was exported, and the
    // box about the loader comes in addition.
    EXPECT_EQ(host.informations, std::vector<std::string>{"************ Finished ************\rExported : 1"});
}

// The program is told to end while Punch Loader runs: it stops waiting (Punch Loader goes on)
// and ends as a signal asks, but the clockings were committed and are not undone.
TEST_F(ExportRunTest, ATerminationRequestWhilePunchLoaderRunsKeepsTheClockings) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=1000\r\n");
    db.addEvent({.logIdn = 1001, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7});
    const std::string release = dir.file("release");
    // The loop ends by itself after 200 turns of 0.05 seconds, about 10 seconds, so no process
    // stays behind if the test stops before it writes the release file.
    writeFile(state.punchLoader.path,
              "#!/bin/sh\ni=0\nwhile [ ! -e '" + release + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n");
    chmod(state.punchLoader.path.c_str(), 0755);
    state.punchLoader.run = true;
    // The handlers must be in place before the callback raises SIGTERM, whose default action would
    // end the test program itself.
    platform::catchTerminationSignals();
    host.onPump = [&](int) {
        // An enabled convert button marks the phase after the rows, so the signal arrives when the
        // clockings are already committed. Raised during the rows it would test a different case.
        if (host.convertEnabled) ::raise(SIGTERM);
    };
    const common::RunOutcome outcome = runExport({}, "AUTO");
    // The status and the run line are taken while the termination request still stands. It is
    // cleared before the first check, so that it cannot reach later tests in the same process, and
    // the release file then lets the loader end.
    const int status = common::exitStatusFor(outcome);
    const std::string line = describeExportRun(lastReport, common::RunMode::Auto);
    platform::clearTerminationRequest();
    writeFile(release, "");

    EXPECT_EQ(outcome, common::RunOutcome::Interrupted);
    // A program ended by a signal reports 128 plus the signal's number: 128 + 15 = 143, the same
    // number as in the run line.
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(readFile(clockPath()), std::string("00001234 01/01/2010 12:00:00 O 0000000542") + kLineEnd);
    EXPECT_EQ(storedLastId(), 1001);
    // The search text stops before the process number, which differs from run to run.
    EXPECT_NE(line.find("; lines exported 1; Last ID 1000 -> 1001; Punch Loader started, still running as process "),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("; ended by a signal while Punch Loader ran; the clockings stay exported (exit status 143)"),
              std::string::npos)
        << line;
    // Told to end: no box, and the window closes for the signal, not as the end of an AUTO run.
    EXPECT_TRUE(host.errors.empty());
    // An AUTO run that completes closes the window once; the 0 here shows that the interrupted run
    // does not take that path.
    EXPECT_EQ(host.windowCloses, 0);
}

TEST_F(ExportRunTest, AConnectionStringThatDoesNotOpenShowsTheErrorAndWritesNothing) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=1000\r\n");
    // No driver of this name is set up, so the ODBC driver manager itself refuses the connection
    // before any database file is touched.
    connection.setConnectionString("Driver=NoSuchDriver;Database=" + dir.file("BioStar.db") + ";");
    EXPECT_EQ(runExport(), common::RunOutcome::BioStarUnreachable);
    ASSERT_EQ(host.errors.size(), 1u);
    // The program puts the driver's text in brackets of its own, and that text begins with
    // "[unixODBC]", hence the two opening brackets and the closing one at the end.
    EXPECT_EQ(host.errors[0].rfind("Error opening database [[unixODBC]", 0), 0u) << host.errors[0];
    EXPECT_EQ(host.errors[0].back(), ']');
    EXPECT_FALSE(fileExists(clockPath()));
    EXPECT_FALSE(fileExists(dir.file("Error.txt")));
    EXPECT_EQ(storedLastId(), 1000);
    // The convert button was never disabled, so the run ended before its row phase; the clock file
    // and Error.txt are not created before that either.
    EXPECT_TRUE(host.convertStates.empty());
}

struct RefusedCase {
    const char* name;
    std::string ini;
    std::string setting;
    std::string value;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class ExportRunRefusedSettings : public ExportRunTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ExportRunRefusedSettings, ShowsTheSettingAndValueBeforeAnyQuery) {
    const RefusedCase& c = GetParam();
    writeFile(iniPath(), c.ini);
    // The event would be exported under good settings, so a missing clock file shows the refusal
    // and not an empty result.
    db.addEvent({.logIdn = 1, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7});
    EXPECT_EQ(runExport(), common::RunOutcome::BadSettings);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("\"" + c.setting + "\""), std::string::npos) << host.errors[0];
    EXPECT_NE(host.errors[0].find("\"" + c.value + "\""), std::string::npos) << host.errors[0];
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(host.labels.empty());
    EXPECT_FALSE(fileExists(clockPath()));
    EXPECT_FALSE(fileExists(dir.file("Error.txt")));
    // The value is 0 and not the -1 of a missing key, although no INI text here contains "Last
    // ID": the run writes its settings back even when it then refuses one of them.
    EXPECT_EQ(storedLastId(), 0);
}

// The event codes and the column name become part of the statement, so they are taken in strict
// form: a list of plain numbers, and a column from the fixed set that ends before sFieldValue21.
// One bad item refuses the whole value, even next to a good one as in "43,4x", and the comma at
// the end of "43," counts as an empty item. For a bad reader number the setting named is the
// section.
INSTANTIATE_TEST_SUITE_P(
    Values, ExportRunRefusedSettings,
    ::testing::Values(
        RefusedCase{"EventCodeNotANumber", "[Readers]\r\n542=OUT\r\n[Event Codes]\r\nEvents to process=43,4x\r\n",
                    "Events to process", "43,4x"},
        RefusedCase{"EventCodesWithStatementText",
                    "[Readers]\r\n542=OUT\r\n[Event Codes]\r\nEvents to process=43) OR (1=1\r\n", "Events to process",
                    "43) OR (1=1"},
        RefusedCase{"EventCodeListWithTrailingComma",
                    "[Readers]\r\n542=OUT\r\n[Event Codes]\r\nEvents to process=43,\r\n", "Events to process", "43,"},
        RefusedCase{"ReaderNumberNotANumber", "[Readers]\r\n542=OUT\r\n5a=IN\r\n", "Readers", "5a"},
        RefusedCase{"ColumnOutsideTheTwenty",
                    "[Readers]\r\n542=OUT\r\n[System]\r\nEmployee Number Field Name=sFieldValue21\r\n",
                    "Employee Number Field Name", "sFieldValue21"},
        RefusedCase{"ColumnWithStatementText",
                    "[Readers]\r\n542=OUT\r\n[System]\r\nEmployee Number Field Name=sUserName FROM TB_USER --\r\n",
                    "Employee Number Field Name", "sUserName FROM TB_USER --"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportRunTest, MoreReadersThanTheTableHoldsAreRefusedBeforeAnyQuery) {
    std::string ini = "[Readers]\r\n";
    // 1001 entries are one more than the table holds. The event belongs to reader 1, which is
    // among the first 1000, so a run that quietly cut the list would export it and leave a clock
    // file.
    for (int reader = 1; reader <= 1001; ++reader) ini += std::to_string(reader) + "=IN\r\n";
    writeFile(iniPath(), ini);
    db.addEvent({.logIdn = 1, .dateTime = kNoon2010, .readerIdn = 1, .userId = 7});
    EXPECT_EQ(runExport(), common::RunOutcome::BadSettings);
    EXPECT_EQ(host.errors, std::vector<std::string>{"The section \"Readers\" holds more than 1000 readers; at most "
                                                    "1000 can be set up."});
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(fileExists(clockPath()));
}

// Settings that only a hand-edited or older file holds, each taken by a whole run.
struct SettingCase {
    const char* name;
    std::string ini;  // after "[Readers]\r\n542=OUT\r\n"
    std::vector<std::string> lines;
    std::int64_t storedLastId;
};
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class ExportRunSettingsReachTheRun : public ExportRunTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(ExportRunSettingsReachTheRun, InTheStatementAndTheLines) {
    const SettingCase& c = GetParam();
    // The text of the case follows the "Readers" section directly, so it has to begin with a
    // section header of its own; a bare key would be taken as one more reader.
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n" + c.ini);
    // This user has different values in fields 1 and 3, 123 and 77, so the line shows which column
    // the statement read. The two events differ in code, 43 and 60, and by one second, so the line
    // also shows which code was asked for.
    db.addUser({.userIdn = 3, .userId = "9", .name = "Cy", .customFields = {{1, "123"}, {3, "77"}}});
    db.addEvents({{.logIdn = 10, .dateTime = kNoon2010, .readerIdn = 542, .eventIdn = 43, .userId = 9},
                  {.logIdn = 11, .dateTime = kNoon2010 + 1, .readerIdn = 542, .eventIdn = 60, .userId = 9}});
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    std::string expected;
    for (const std::string& line : c.lines) expected += line + kLineEnd;
    EXPECT_EQ(readFile(clockPath()), expected);
    EXPECT_EQ(storedLastId(), c.storedLastId);
}

// By default code 43 alone of the two is exported. The prefix goes before the number and the
// padding comes last: 9 and 123 give 9123, then 00009123. In the hexadecimal case 0xA is 10, so
// event 10 is not new and event 11 has an unwanted code; read as 0, the same text would let event
// 10 through.
INSTANTIATE_TEST_SUITE_P(
    Settings, ExportRunSettingsReachTheRun,
    ::testing::Values(SettingCase{"Defaults", "", {"00000123 01/01/2010 12:00:00 O 0000000542"}, 10},
                      SettingCase{"AnotherEmployeeColumn",
                                  "[System]\r\nEmployee Number Field Name=sFieldValue3\r\n",
                                  {"00000077 01/01/2010 12:00:00 O 0000000542"},
                                  10},
                      SettingCase{"AnotherEventCode",
                                  "[Event Codes]\r\nEvents to process=60\r\n",
                                  {"00000123 01/01/2010 12:00:01 O 0000000542"},
                                  11},
                      SettingCase{"CardPrefixFromTheFile",
                                  "[Interface]\r\nCard Prefix=9\r\n",
                                  {"00009123 01/01/2010 12:00:00 O 0000000542"},
                                  10},
                      // "-1" is how a signed writer stores the largest log number: nothing is after it.
                      SettingCase{"LastIdStoredNegative", "[Data File]\r\nLast ID=-1\r\n", {}, 4294967295},
                      SettingCase{"LastIdBelowTheEvents",
                                  "[Data File]\r\nLast ID=10\r\n[Event Codes]\r\nEvents to process=43,60\r\n",
                                  {"00000123 01/01/2010 12:00:01 O 0000000542"},
                                  11},
                      SettingCase{"LastIdInHexadecimal", "[Data File]\r\nLast ID=0xA\r\n", {}, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportRunTest, CancelAnsweredYesUndoesTheRunAndKeepsLastId) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=1000\r\n");
    writeFile(clockPath(), "earlier line\r\n");
    db.addEvents({{.logIdn = 1001, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7},
                  {.logIdn = 1002, .dateTime = kNoon2010 + 1, .readerIdn = 542, .userId = 7},
                  {.logIdn = 1003, .dateTime = kNoon2010 + 2, .readerIdn = 542, .userId = 7}});
    // The cancel is requested from inside the pumping, as a click on the button would be, and at
    // the second pump, so that the run has already handled a row that must be undone.
    host.onPump = [&](int pump) {
        if (pump == 2) state.cancelRequested = true;
    };
    host.answers = {true};
    EXPECT_EQ(runExport(), common::RunOutcome::Cancelled);
    EXPECT_EQ(host.questions, std::vector<std::string>{"Cancel Export ?"});
    // No line of the run stays: the next run asks for the same events and writes them once.
    EXPECT_EQ(readFile(clockPath()), "earlier line\r\n");
    EXPECT_EQ(storedLastId(), 1000);
    EXPECT_FALSE(fileExists(journalPathFor(iniPath())));
    // The button is enabled again after a cancelled run too; otherwise the user could not start
    // the next one.
    EXPECT_EQ(host.convertStates, (std::vector<bool>{false, true}));
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(host.closeButtonShown);
    EXPECT_TRUE(host.informations.empty());
}

TEST_F(ExportRunTest, CancelAnsweredNoGoesOnWithTheSameRow) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=1000\r\n");
    db.addEvents({{.logIdn = 1001, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7},
                  {.logIdn = 1002, .dateTime = kNoon2010 + 1, .readerIdn = 542, .userId = 7}});
    host.onPump = [&](int pump) {
        if (pump == 2) state.cancelRequested = true;
    };
    host.answers = {false};
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    EXPECT_EQ(host.questions, std::vector<std::string>{"Cancel Export ?"});
    // The run resets the request once it is answered No. If it stayed set, the question would come
    // back at the next pump, and the scripted answers hold a single reply.
    EXPECT_FALSE(state.cancelRequested);
    // The question comes up in the middle of the rows, so both lines are checked: the row at hand
    // is neither dropped nor written twice.
    EXPECT_EQ(readFile(clockPath()), std::string("00001234 01/01/2010 12:00:00 O 0000000542") + kLineEnd +
                                         "00001234 01/01/2010 12:00:01 O 0000000542" + kLineEnd);
    EXPECT_EQ(storedLastId(), 1002);
}

// BioStar working on the statement for minutes: the run shows it is reading and pumps
// events meanwhile; a cancel answered No lets the read go on, one answered Yes ends the run
// at once, as a cancel at a row does: nothing written, "Last ID" as it was.
TEST_F(ExportRunTest, ACancelWhileBioStarWorksOnTheStatementIsAskedAtOnceAndEndsTheRunUndone) {
    using Clock = std::chrono::steady_clock;
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=1000\r\n");
    writeFile(clockPath(), "earlier line\r\n");
    db.addEvent({.logIdn = 1001, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7});
    db.makeEventLogSlow();
    std::vector<Clock::time_point> cancels;
    Clock::time_point yesAt{};
    host.answers = {false, true};
    // Pumps while the statement is worked on are counted apart from those at rows, so host.pumps
    // can stay 0 here while this callback runs many times.
    host.onReadingPump = [&](int pump) {
        // A cancel every tenth pump, until one is answered Yes.
        if (pump % 10 != 0 || host.questions.size() >= 2) return;
        state.cancelRequested = true;
        cancels.push_back(Clock::now());
        // The time is taken at the request that will be answered Yes, so the limit checked below
        // covers the question, the stopping of the statement and the undoing.
        if (cancels.size() == 2) yesAt = cancels.back();
    };
    EXPECT_EQ(runExport(), common::RunOutcome::Cancelled);
    // Read directly after the run returns, so the time the checks take does not count.
    const Clock::time_point returned = Clock::now();
    EXPECT_EQ(host.questions, (std::vector<std::string>{"Cancel Export ?", "Cancel Export ?"}));
    EXPECT_GE(host.readingPumps, 20);
    EXPECT_EQ(host.pumps, 0) << "no row was read";
    ASSERT_FALSE(host.readings.empty());
    EXPECT_EQ(host.readings.front(), "Reading events ...");
    // The statement alone takes minutes: the read was cut short, not waited for.
    EXPECT_LT(returned - yesAt, std::chrono::seconds(2));
    EXPECT_EQ(readFile(clockPath()), "earlier line\r\n");
    EXPECT_FALSE(fileExists(dir.file("Error.txt")));
    EXPECT_EQ(storedLastId(), 1000);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(host.informations.empty());
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ExportRunTest, AClockFileThatCannotBeWrittenIsRefusedBeforeTheQuery) {
    // The folder does not exist and the run does not create it. The trouble shows before the
    // connection is opened, so a long query is not spent on clockings that could not be written.
    const std::string path = dir.file("no such folder/Clocks.dat");
    writeFile(iniPath(),
              "[Readers]\r\n542=OUT\r\n[Output File]\r\nPath=" + path + "\r\n[Data File]\r\nLast ID=1000\r\n");
    db.addEvent({.logIdn = 1001, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7});
    EXPECT_EQ(runExport(), common::RunOutcome::NotWritable);
    EXPECT_EQ(host.errors, std::vector<std::string>{"Cannot write file \"" + path +
                                                    "\": No such file or directory. Nothing was exported."});
    EXPECT_EQ(storedLastId(), 1000);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(host.convertStates.empty());
    EXPECT_TRUE(host.informations.empty());
}

TEST_F(ExportRunTest, AWriteThatFailsUndoesTheRunAndKeepsLastId) {
    // The clock file may not grow past its length now: the first line's write fails.
    const std::string before(4000, 'x');
    writeFile(clockPath(), before);
    writeFile(iniPath(),
              "[Readers]\r\n542=OUT\r\n[Output File]\r\nPath=" + clockPath() + "\r\n[Data File]\r\nLast ID=1000\r\n");
    db.addEvent({.logIdn = 1001, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7});
    testing_support::FileGrowthLimit limit(before.size());
    EXPECT_EQ(runExport(), common::RunOutcome::NotWritable);
    // The limit is lifted as soon as the run returns, so that it covers the run alone and not the
    // checks or the cleaning up.
    limit.lift();
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Error writing file \"" + clockPath() + "\". File too large. Nothing was exported.");
    EXPECT_EQ(readFile(clockPath()), before);
    EXPECT_EQ(storedLastId(), 1000);
    EXPECT_FALSE(fileExists(journalPathFor(iniPath())));
    EXPECT_FALSE(connection.isOpen());
    // The button went off and on again, unlike in the test with the missing folder: the rows had
    // begun when the write failed.
    EXPECT_EQ(host.convertStates, (std::vector<bool>{false, true}));
    EXPECT_FALSE(host.closeButtonShown);
}

TEST_F(ExportRunTest, AClockFileThatIsADeviceIsRefusedBeforeTheQuery) {
    // /dev/full can be opened for writing and refuses each write, so a test of opening alone would
    // let it pass. It is refused for its kind, and a device has no earlier length that an undo
    // could return to.
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Output File]\r\nPath=/dev/full\r\n[Data File]\r\nLast ID=1000\r\n");
    db.addEvent({.logIdn = 1001, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7});
    EXPECT_EQ(runExport(), common::RunOutcome::NotWritable);
    EXPECT_EQ(host.errors, std::vector<std::string>{"Cannot write file \"/dev/full\": it is not a regular file (a "
                                                    "FIFO, a device or a socket). Nothing was exported."});
    EXPECT_EQ(storedLastId(), 1000);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(host.convertStates.empty());
}

TEST_F(ExportRunTest, AQueryTheDatabaseRefusesEndsTheRunWithItsMessage) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n");
    // The connection still opens and the statement fails, so the outcome differs from that of a
    // database that cannot be reached. The text in the box comes from the database.
    db.execute("DROP TABLE TB_EVENT_LOG");
    EXPECT_EQ(runExport(), common::RunOutcome::BioStarFailed);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("no such table"), std::string::npos) << host.errors[0];
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(host.convertStates.empty());
    EXPECT_FALSE(fileExists(clockPath()));
}

TEST_F(ExportRunTest, NoReaderShowsTheErrorAndTheReaderSetupAfterWritingTheKeysBack) {
    // There is no INI file at all at this point. The run creates one with the defaults, "Last ID"
    // at 0 and no reader entry, and then opens the reader setup once, so the user can fill in what
    // is missing.
    EXPECT_EQ(runExport(), common::RunOutcome::NoReaders);
    EXPECT_EQ(host.errors, std::vector<std::string>{"You have to setup at least one reader"});
    EXPECT_EQ(host.readerSetups, 1);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(fileExists(clockPath()));
    EXPECT_EQ(iniEntries(iniPath()), (std::vector<std::string>{"Auto Download/Delay=3600", "BioStar/Answer Timeout=120",
                                                               "Data File/File Name=" + dir.file("BIOSTAR.MDF"),
                                                               "Data File/Last ID=0", "Output File/Path=" + clockPath(),
                                                               "System/Employee Number Field Name=sFieldValue1"}));
}

TEST_F(ExportRunTest, ARunStartedFromItsOwnEventPumpingIsRefused) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n");
    db.addEvent({.logIdn = 1, .dateTime = kNoon2010, .readerIdn = 542, .userId = 7});
    // The run object is built here because the callback has to call the very one that is busy;
    // runExport() would hide it and build a second.
    ExportRun run(environmentWith(""), state, connection, host);
    std::vector<common::RunOutcome> inner;
    bool runningInside = false;
    host.onPump = [&](int) {
        runningInside = run.isRunning();
        // The inner call comes from within the outer run's pumping. It has to return at once
        // without pumping: if it started a run, that run would pump too and call this again.
        inner.push_back(run.run({}));
    };
    EXPECT_EQ(run.run({}), common::RunOutcome::Completed);
    EXPECT_TRUE(runningInside);
    // One event gives one pump and so one refused call. The outer run is not disturbed: it
    // completes, its line is in the file once, and the object is free for another run afterwards.
    EXPECT_EQ(inner, std::vector<common::RunOutcome>{common::RunOutcome::Refused});
    EXPECT_FALSE(run.isRunning());
    EXPECT_EQ(readFile(clockPath()), std::string("00001234 01/01/2010 12:00:00 O 0000000542") + kLineEnd);
}

struct RunModeCase {
    const char* name;
    std::string argument;
    bool finishedMessage;
    int windowCloses;
    std::vector<std::int64_t> countdowns;
};

void PrintTo(const RunModeCase& c, std::ostream* os) { *os << c.name; }

class ExportRunModes : public ExportRunTest, public ::testing::WithParamInterface<RunModeCase> {};

TEST_P(ExportRunModes, TheEndIsHandedToTheHostByTheFirstArgument) {
    const RunModeCase& c = GetParam();
    // No event is added, so these ends apply to a run that found nothing as well.
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Auto Download]\r\nDelay=45\r\n");
    EXPECT_EQ(runExport({}, c.argument), common::RunOutcome::Completed);
    EXPECT_EQ(host.informations.size(), c.finishedMessage ? 1u : 0u);
    EXPECT_EQ(host.windowCloses, c.windowCloses);
    EXPECT_EQ(host.countdowns, c.countdowns);
    // The delay is taken over into the state in each mode, though only a timed run hands it to the
    // host as a countdown.
    EXPECT_EQ(state.delaySeconds, 45);
}

// "auto" and "Timed" show that the case of the letters does not matter. An unknown word is not
// treated like no argument: the finished message is left out, but the window stays open and no
// countdown starts.
INSTANTIATE_TEST_SUITE_P(Modes, ExportRunModes,
                         ::testing::Values(RunModeCase{"None", "", true, 0, {}},
                                           RunModeCase{"Auto", "auto", false, 1, {}},
                                           RunModeCase{"Timed", "Timed", false, 0, {45}},
                                           RunModeCase{"OtherWord", "NOW", false, 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
