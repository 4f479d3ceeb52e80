// Every clocking reaches the clock file once, whatever happens to the run: a cancel, a
// full disk, a settings file that cannot be written, another process exporting, a
// termination request, or a run that was killed and left its journal behind.
#include "clockferry/run/ExportJournal.h"
#include "clockferry/run/ExportRun.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "platform/Termination.h"
#include "platform/odbc/OdbcConnection.h"
#include "tests/clockferry/run/ScriptedExportHost.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace clockferry;
using fixtures::bioStarTime;
using testing_support::fileExists;
using testing_support::readFile;
using testing_support::writeFile;

const std::int64_t kNoon2010 = bioStarTime(2010, 1, 1, 12, 0, 0);

// For seconds 0 to 59: lineFor(3) is "00001234 01/01/2010 12:00:03 O 0000000542" and a line end,
// 43 bytes in all.
std::string lineFor(int second) {
    return "00001234 01/01/2010 12:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second) +
           " O 0000000542\r\n";
}

// Gives each test a folder of its own with a settings file, a clock file and an event database.
// The members are public because callbacks below that do not belong to the class reach them
// through a pointer or a reference. State and host last for the whole test, so a second run in it
// meets what the first one left there, recorded errors included.
class ExactlyOnceTest : public ::testing::Test {
public:
    // The database is created inside dir, so dir must be declared before db: members are built in
    // the order of declaration and destroyed in reverse, which also keeps the folder until the
    // database is gone.
    ExactlyOnceTest() : db(dir.file("BioStar.db")) {
        db.addUser({.userIdn = 1, .userId = "7", .name = "Ann", .customFields = {{1, "1234"}}});
        // Log numbers 1001 to 1003, just above the stored Last ID of 1000, so all three count as
        // new.
        for (int i = 1; i <= 3; ++i)
            db.addEvent({.logIdn = 1000 + i, .dateTime = kNoon2010 + i, .readerIdn = 542, .userId = 7});
    }

    std::string iniPath() const { return dir.file("Clockferry.INI"); }

    // A journal as a run writes it, naming clockFile by its path and, as it stands now, by
    // its device and inode.
    static std::string journalNaming(const std::string& clockFile, bool existed, std::uint64_t lengthBefore,
                                     const std::string& tail = "") {
        // Call this only once the clock file is in place: its device and inode are read at this
        // moment, and for a missing file they stay 0.
        struct stat status {};
        ::stat(clockFile.c_str(), &status);
        // "Length before" is the size the clock file is cut back to when the export is undone. The
        // tail is for the prepared part, which adds the new Last ID.
        return "[Export in progress]\nClock file=" + clockFile + "\nClock file existed=" + (existed ? "1" : "0") +
               "\nClock file device=" + std::to_string(status.st_dev) +
               "\nClock file inode=" + std::to_string(status.st_ino) +
               "\nLength before=" + std::to_string(lengthBefore) + "\nKind=new clockings\nLast ID before=1000\n" + tail;
    }
    std::string clockPath() const { return dir.file("Clocks.dat"); }
    // Reads the file anew each time. The default tells a lost key apart from one stored empty,
    // which comes back as "".
    std::string storedLastIdText() const {
        return platform::IniFile(iniPath()).readString("Data File", "Last ID", "<missing>");
    }
    // The extra text lands after the Last ID line, so without a section heading of its own it
    // would belong to [Data File].
    void settings(const std::string& extra = "") {
        writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Output File]\r\nPath=" + clockPath() +
                                 "\r\n[Data File]\r\nLast ID=1000\r\n" + extra);
    }

    // Builds a fresh environment, connection and run each time, as a new start of the program
    // would; the argument takes the place of the command line.
    common::RunOutcome runExport(const std::string& firstArgument = "") {
        common::ProgramEnvironment environment{dir.path(), iniPath(), dir.path(), {}};
        if (!firstArgument.empty()) environment.arguments.push_back(firstArgument);
        platform::OdbcConnection connection(db.connectionString());
        ExportRun run(environment, state, connection, host);
        return run.run({});
    }

    testing_support::TempDir dir;
    fixtures::BioStarFixture db;
    ClockferryState state;
    testing_support::ScriptedExportHost host;
};

// Last IDs that would silently repeat or skip the history are refused, and stay as they were.
struct LastIdCase {
    const char* name;
    std::string stored;
};
void PrintTo(const LastIdCase& c, std::ostream* os) { *os << c.name; }

class RefusedLastId : public ExactlyOnceTest, public ::testing::WithParamInterface<LastIdCase> {};

TEST_P(RefusedLastId, NamesTheSettingAndItsValueAndExportsNothing) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=" + GetParam().stored + "\r\n");
    EXPECT_EQ(runExport(), common::RunOutcome::BadSettings);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "The setting \"Last ID\" holds \"" + GetParam().stored +
                                  "\": it must be a whole number within 32 bits, the log number of the last event "
                                  "exported. Nothing was exported.");
    EXPECT_EQ(storedLastIdText(), GetParam().stored);
    EXPECT_FALSE(fileExists(clockPath()));
}

// "12abc" must not pass as 12. 4294967296 is 2^32, one more than 32 bits can hold, and -2147483649
// is one below the lowest signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(Values, RefusedLastId,
                         ::testing::Values(LastIdCase{"Text", "abc"}, LastIdCase{"NumberThenText", "12abc"},
                                           LastIdCase{"Empty", ""}, LastIdCase{"BeyondThirtyTwoBits", "4294967296"},
                                           LastIdCase{"BelowTheSignedForm", "-2147483649"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExactlyOnceTest, AnEmptyEventCodeListIsRefusedInsteadOfExportingNothingAsDone) {
    // The key is present but holds no code. A run that took this as done would report success
    // without writing a line, so it has to end as BadSettings with the empty value quoted.
    settings("[Event Codes]\r\nEvents to process=\r\n");
    EXPECT_EQ(runExport(), common::RunOutcome::BadSettings);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("\"Events to process\" holds \"\""), std::string::npos) << host.errors[0];
    EXPECT_EQ(storedLastIdText(), "1000");
    EXPECT_FALSE(fileExists(clockPath()));
}

// Another process holds the run lock: nothing is exported, and the message names it.
struct LockedCase {
    const char* name;
    std::string argument;
    bool box;
    int closes;
    std::vector<std::int64_t> countdowns;
};
void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.name; }

class LockedByAnotherProcess : public ExactlyOnceTest, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(LockedByAnotherProcess, ExportsNothingAndSaysWhoHoldsIt) {
    const LockedCase& c = GetParam();
    settings("[Auto Download]\r\nDelay=45\r\n");
    // The holder has to be another process, since the message must name its process id. The child
    // never leaves the block below: going on would run the rest of the test, and the fixture's
    // clean-up, a second time.
    const pid_t holder = ::fork();
    if (holder == 0) {
        const platform::FileLock lock = platform::FileLock::tryAcquire(runLockPathFor(iniPath()), "Clockferry");
        // Written after the lock is taken. The parent waits for this file, so its run cannot start
        // before the lock is held.
        writeFile(dir.file("held"), "");
        while (true) ::pause();
    }
    while (!fileExists(dir.file("held"))) ::usleep(10000);
    // The outcome is kept, and the child killed and reaped, before the first check, as a failing
    // ASSERT returns at once and would leave the child running.
    const common::RunOutcome outcome = runExport(c.argument);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);

    EXPECT_EQ(outcome, common::RunOutcome::Locked);
    if (c.box) {
        ASSERT_EQ(host.errors.size(), 1u);
        EXPECT_NE(host.errors[0].find("Clockferry, process " + std::to_string(holder)), std::string::npos)
            << host.errors[0];
        EXPECT_NE(host.errors[0].find(iniPath()), std::string::npos) << host.errors[0];
    } else {
        EXPECT_TRUE(host.errors.empty());
    }
    EXPECT_EQ(host.windowCloses, c.closes);
    EXPECT_EQ(host.countdowns, c.countdowns);
    EXPECT_FALSE(fileExists(clockPath()));
    EXPECT_EQ(storedLastIdText(), "1000");
    EXPECT_EQ(exitStatusFor(outcome), 6);
}

// By hand, the error box appears and the window stays. AUTO shows the box and closes the window
// once. TIMED shows no box and starts a countdown of 45, the Delay set in the test, to try again.
INSTANTIATE_TEST_SUITE_P(Modes, LockedByAnotherProcess,
                         ::testing::Values(LockedCase{"ByHand", "", true, 0, {}},
                                           LockedCase{"AutoEndsTheProgram", "AUTO", true, 1, {}},
                                           LockedCase{"TimedTriesAgainAfterItsDelay", "TIMED", false, 0, {45}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExactlyOnceTest, ALockLeftByAKilledRunDoesNotBlockTheNext) {
    settings();
    const pid_t holder = ::fork();
    if (holder == 0) {
        // SIGKILL cannot be caught, so the lock's destructor does not run and whatever it keeps on
        // disk stays behind. The waitpid below makes sure the process is gone before the next run
        // asks for the lock.
        const platform::FileLock lock = platform::FileLock::tryAcquire(runLockPathFor(iniPath()), "Clockferry");
        ::kill(::getpid(), SIGKILL);
    }
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    EXPECT_EQ(readFile(clockPath()), lineFor(1) + lineFor(2) + lineFor(3));
}

TEST_F(ExactlyOnceTest, ATerminationRequestDuringTheRowsUndoesTheRun) {
    settings();
    writeFile(clockPath(), "earlier line\r\n");
    // Without the handler, the SIGTERM raised below would end the test process itself.
    platform::catchTerminationSignals();
    // raise delivers the signal to this thread before it returns, so the request is already
    // pending when the second pump ends, with the run still under way.
    host.onPump = [](int pump) {
        if (pump == 2) ::raise(SIGTERM);
    };
    const common::RunOutcome outcome = runExport("AUTO");
    // 128 plus the signal number is the shell's convention; SIGTERM is 15, so this is 143. The
    // status is taken before the request is cleared, and the clearing is needed so that the second
    // run below is not interrupted as well.
    EXPECT_EQ(exitStatusFor(outcome), 128 + SIGTERM);
    platform::clearTerminationRequest();
    EXPECT_EQ(outcome, common::RunOutcome::Interrupted);
    EXPECT_EQ(readFile(clockPath()), "earlier line\r\n");
    EXPECT_EQ(storedLastIdText(), "1000");
    EXPECT_FALSE(fileExists(journalPathFor(iniPath())));
    // An interrupted AUTO run does not ask for the window to close, unlike one that found the lock
    // held.
    EXPECT_EQ(host.windowCloses, 0);
    // The next run exports every clocking, once.
    host.onPump = nullptr;
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    EXPECT_EQ(readFile(clockPath()), "earlier line\r\n" + lineFor(1) + lineFor(2) + lineFor(3));
    EXPECT_EQ(storedLastIdText(), "1003");
}

// The settings file must take the new "Last ID" after the export, or every later run repeats
// it: a file this account cannot write is refused before the first row.
TEST_F(ExactlyOnceTest, ASettingsFileThisAccountCannotWriteIsRefusedBeforeTheFirstRow) {
    settings();
    // The clock file and the folder are opened to all accounts, so the settings file is the one
    // thing left to refuse. Its mode 0444 must count even though a folder with mode 0777 would let
    // the file be replaced by a rename.
    writeFile(clockPath(), "");
    ::chmod(clockPath().c_str(), 0666);
    ::chmod(iniPath().c_str(), 0444);
    ::chmod(dir.path().c_str(), 0777);
    struct Job {
        ExactlyOnceTest* test;
    } job{this};
    const int status = testing_support::runUnprivileged(
        [](void* argument) {
            auto* test = static_cast<Job*>(argument)->test;
            const common::RunOutcome outcome = test->runExport();
            // The callback answers with a number: 0 for the expected refusal, 2 for a wrong
            // message, and 10 plus the outcome when the run ended in another way.
            if (outcome != common::RunOutcome::NotWritable) return 10 + static_cast<int>(outcome);
            const std::string expected =
                "Cannot write file \"" + test->iniPath() + "\": Permission denied. Nothing was exported.";
            return test->host.errors == std::vector<std::string>{expected} ? 0 : 2;
        },
        &job);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(clockPath()), "");
    EXPECT_EQ(storedLastIdText(), "1000");
}

// As the package deploys it: the program folder may not be written by the account that runs
// the export, and the settings file there is a link to one in a folder it may write.
TEST_F(ExactlyOnceTest, ASettingsFileLinkedFromAReadOnlyProgramFolderRunsBesideTheRealFile) {
    const std::string program = dir.file("program/");
    const std::string data = dir.file("data/");
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(data);
    writeFile(data + "Clockferry.INI", "[Readers]\r\n542=OUT\r\n[Output File]\r\nPath=" + data +
                                           "Clocks.dat\r\n[Data File]\r\nLast ID=1000\r\n");
    // The run is given the link's path alone. With mode 0755 another account can read the program
    // folder but not create files in it, while the data folder and the real settings file are open
    // to it.
    std::filesystem::create_symlink(data + "Clockferry.INI", program + "Clockferry.INI");
    ::chmod(program.c_str(), 0755);
    ::chmod(data.c_str(), 0777);
    ::chmod((data + "Clockferry.INI").c_str(), 0666);
    ::chmod(dir.path().c_str(), 0755);
    struct Job {
        ExactlyOnceTest* test;
        std::string program;
    } job{this, program};
    const int status = testing_support::runUnprivileged(
        [](void* argument) {
            auto& job = *static_cast<Job*>(argument);
            common::ProgramEnvironment environment{job.program, job.program + "Clockferry.INI", job.program, {}};
            platform::OdbcConnection connection(job.test->db.connectionString());
            ExportRun run(environment, job.test->state, connection, job.test->host);
            const common::RunOutcome outcome = run.run({});
            return outcome == common::RunOutcome::Completed ? 0 : 10 + static_cast<int>(outcome);
        },
        &job);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(data + "Clocks.dat"), lineFor(1) + lineFor(2) + lineFor(3));
    EXPECT_EQ(platform::IniFile(data + "Clockferry.INI").readString("Data File", "Last ID", ""), "1003");
    // A rename onto the link's own path would leave a plain file here; the new Last ID must reach
    // the file behind the link.
    EXPECT_TRUE(std::filesystem::is_symlink(program + "Clockferry.INI"));
    // With the lock beside the real file, a run that comes by the link and one that comes by the
    // real path meet the same lock. In the program folder it could not be created at all.
    EXPECT_TRUE(fileExists(data + "Clockferry.INI.lock"));
    EXPECT_FALSE(fileExists(program + "Clockferry.INI.lock"));
}

TEST_F(ExactlyOnceTest, AClockFileOnAFullDiskIsRefusedBeforeTheFirstRow) {
    testing_support::SmallDisk disk(dir.file("disk"), 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system is not permitted here";
    const std::string clock = disk.path() + "Clocks.dat";
    writeFile(clock, "earlier line\r\n");
    // Filled only after the clock file is written, as that write needs room itself. The settings
    // file lies outside the small disk, so the clock file alone is short of room.
    disk.fill(0);
    writeFile(iniPath(),
              "[Readers]\r\n542=OUT\r\n[Output File]\r\nPath=" + clock + "\r\n[Data File]\r\nLast ID=1000\r\n");
    EXPECT_EQ(runExport(), common::RunOutcome::NotWritable);
    ASSERT_EQ(host.errors.size(), 1u);
    // rfind from position 0 tests just the beginning of the text; the amount of free space named
    // after it is left open.
    EXPECT_EQ(host.errors[0].rfind("Cannot write file \"" + clock + "\": its disk has ", 0), 0u) << host.errors[0];
    EXPECT_EQ(readFile(clock), "earlier line\r\n");
    EXPECT_EQ(storedLastIdText(), "1000");
}

TEST_F(ExactlyOnceTest, ADiskThatFillsUpDuringTheRunLeavesTheClockFileAsItWas) {
    testing_support::SmallDisk disk(dir.file("disk"), 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system is not permitted here";
    // Room for the shortest lines of 1000 rows, but not for these: a long card prefix.
    db.addEvents(1000, [](std::size_t i) {
        return fixtures::BioStarEvent{.logIdn = 2000 + static_cast<std::int64_t>(i),
                                      .dateTime = kNoon2010 + 100 + static_cast<std::int64_t>(i),
                                      .readerIdn = 542,
                                      .userId = 7};
    });
    const std::string clock = disk.path() + "Clocks.dat";
    const std::string before = "earlier line 1\r\nearlier line 2\r\n";
    writeFile(clock, before);
    // 100 nines and 1234 make 104 digits in place of 8, so a line grows from 43 to 139 bytes. The
    // run has 1003 new events: at 43 bytes they take 43129 and fit into 65536, at 139 they need
    // 139417, and the disk fills up partway.
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Interface]\r\nCard Prefix=" + std::string(100, '9') +
                             "\r\n[Output File]\r\nPath=" + clock + "\r\n[Data File]\r\nLast ID=1000\r\n");
    EXPECT_EQ(runExport(), common::RunOutcome::NotWritable);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Error writing file \"" + clock + "\". No space left on device. Nothing was exported.");
    // Byte for byte as before: no part of the run, no broken last line.
    EXPECT_EQ(readFile(clock), before);
    EXPECT_EQ(storedLastIdText(), "1000");
    // With the clock file cut back there is nothing left to recover, so the journal has to go too.
    EXPECT_FALSE(fileExists(journalPathFor(iniPath())));
}

TEST_F(ExactlyOnceTest, ASettingsFileOnAFullDiskIsRefusedBeforeTheFirstRow) {
    testing_support::SmallDisk disk(dir.file("disk"), 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system is not permitted here";
    const std::string ini = disk.path() + "Clockferry.INI";
    writeFile(ini, "[Readers]\r\n542=OUT\r\n[Output File]\r\nPath=" + clockPath() +
                       "\r\n[Data File]\r\nLast ID=1000\r\nFile Name=x\r\n[Auto Download]\r\nDelay=3600\r\n"
                       "[System]\r\nEmployee Number Field Name=sFieldValue1\r\n");
    disk.fill(0);
    // Built here because runExport uses iniPath(). Only the settings file lies on the full disk;
    // the clock file and the database have room.
    common::ProgramEnvironment environment{dir.path(), ini, dir.path(), {}};
    platform::OdbcConnection connection(db.connectionString());
    ExportRun run(environment, state, connection, host);
    EXPECT_EQ(run.run({}), common::RunOutcome::NotWritable);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find(ini), std::string::npos) << host.errors[0];
    EXPECT_FALSE(fileExists(clockPath()));
    EXPECT_EQ(platform::IniFile(ini).readString("Data File", "Last ID", ""), "1000");
}

// What a killed run left on disk, and what the next start makes of it.
struct RecoveryCase {
    const char* name;
    // Goes into the journal: with true an undo cuts the file to its old length, with false it
    // removes the file.
    bool clockFileExisted;
    std::string journalTail;  // the prepared part, if any
    std::string storedLastId;
    std::string clockAfterKill;      // the clock file as the killed run left it
    std::string clockAfterRecovery;  // empty with clockFileExisted false: no file
    ExportRecovery recovery;
};
void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

class Recovery : public ExactlyOnceTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(Recovery, BringsTheFilesToAFinishedOrAnUndoneRun) {
    const RecoveryCase& c = GetParam();
    writeFile(iniPath(), "[Data File]\r\nLast ID=" + c.storedLastId + "\r\n");
    // The clock file goes first, since journalNaming reads its identity. The length of 5 given
    // there is "old" and its line end.
    writeFile(clockPath(), c.clockAfterKill);
    writeFile(journalPathFor(iniPath()),
              journalNaming(clockPath(), c.clockFileExisted, c.clockFileExisted ? 5 : 0, c.journalTail));
    EXPECT_EQ(recoverUnfinishedExport(iniPath()), c.recovery);
    if (!c.clockFileExisted && c.recovery == ExportRecovery::RolledBack)
        EXPECT_FALSE(fileExists(clockPath()));
    else
        EXPECT_EQ(readFile(clockPath()), c.clockAfterRecovery);
    EXPECT_EQ(storedLastIdText(), c.storedLastId);
    EXPECT_FALSE(fileExists(journalPathFor(iniPath())));
    // A second call finds no journal, so recovery can be repeated without cutting anything again.
    EXPECT_EQ(recoverUnfinishedExport(iniPath()), ExportRecovery::NothingToDo);
}

// The stored Last ID settles which way a run goes. While it is still 1000 the run is undone,
// prepared or not, and the clock file goes back to the 5 bytes of "old" and its line end. Once it
// is 1003, equal to "Last ID after", the lines stay: the next run starts behind them, so cutting
// them would lose those clockings.
INSTANTIATE_TEST_SUITE_P(
    States, Recovery,
    ::testing::Values(RecoveryCase{"BegunWithHalfALine", true, "", "1000", "old\r\n00001234 01/0", "old\r\n",
                                   ExportRecovery::RolledBack},
                      RecoveryCase{"BegunOnANewFile", false, "", "1000", "00001234 01/0", "",
                                   ExportRecovery::RolledBack},
                      RecoveryCase{"PreparedLastIdNotYetStored", true, "Last ID after=1003\nLength after=20\n", "1000",
                                   "old\r\n12345678901234", "old\r\n", ExportRecovery::RolledBack},
                      RecoveryCase{"PreparedAndLastIdStored", true, "Last ID after=1003\nLength after=20\n", "1003",
                                   "old\r\n12345678901234", "old\r\n12345678901234", ExportRecovery::Completed}),
    [](const auto& info) { return std::string(info.param.name); });

// A journal that no longer describes the clock file as it stands (planted, copied from
// another installation, or the file replaced or cut since) is never acted on: no file is
// cut or removed, both stay, and the message says what to check.
struct StaleJournalCase {
    const char* name;
    // Arranges the files (the settings name clockPath()) and returns the journal's text.
    std::function<std::string(ExactlyOnceTest&)> arrange;
    std::string why;  // in the message
};
void PrintTo(const StaleJournalCase& c, std::ostream* os) { *os << c.name; }

class StaleJournal : public ExactlyOnceTest, public ::testing::WithParamInterface<StaleJournalCase> {
protected:
    std::string victim() const { return dir.file("victim"); }
};

TEST_P(StaleJournal, IsRefusedAndBothFilesStay) {
    const StaleJournalCase& c = GetParam();
    writeFile(iniPath(), "[Output File]\r\nPath=" + clockPath() + "\r\n[Data File]\r\nLast ID=1000\r\n");
    // A file that has nothing to do with the export, 25 bytes long, so that a cut to 3 bytes or a
    // removal would show.
    writeFile(dir.file("victim"), "twenty-five bytes of data");
    writeFile(clockPath(), "old\r\n");
    // Runs after both files exist, because it reads their identity, and before the copies below
    // are taken, because it may replace the clock file.
    const std::string journal = c.arrange(*this);
    writeFile(journalPathFor(iniPath()), journal);
    const std::string victimBefore = readFile(dir.file("victim"));
    const std::string clockBefore = readFile(clockPath());
    try {
        recoverUnfinishedExport(iniPath());
        // Records the failure without throwing, so the catch below cannot hide it.
        ADD_FAILURE() << "the journal was acted on";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
        EXPECT_TRUE(message.find("Nothing was changed. Check that clock file") != std::string::npos ||
                    message.find("are left as they are") != std::string::npos)
            << message;
    }
    EXPECT_EQ(readFile(dir.file("victim")), victimBefore);
    EXPECT_EQ(readFile(clockPath()), clockBefore);
    // The journal stays as well, so the next start meets it again instead of going on as if the
    // export were settled.
    EXPECT_EQ(readFile(journalPathFor(iniPath())), journal);
    EXPECT_EQ(storedLastIdText(), "1000");
}

INSTANTIATE_TEST_SUITE_P(
    Journals, StaleJournal,
    ::testing::Values(StaleJournalCase{"CutsAnotherFile",
                                       [](ExactlyOnceTest& t) {
                                           // Device and inode are the true ones of this file, so
                                           // the mismatch has to be found by comparing the path
                                           // with the one in the settings.
                                           return ExactlyOnceTest::journalNaming(t.dir.file("victim"), true, 3);
                                       },
                                       "which is not the clock file its settings name"},
                      StaleJournalCase{"RemovesAnotherFile",
                                       [](ExactlyOnceTest& t) {
                                           return ExactlyOnceTest::journalNaming(t.dir.file("victim"), false, 0);
                                       },
                                       "which is not the clock file its settings name"},
                      StaleJournalCase{"ClockFileReplacedSince",
                                       [](ExactlyOnceTest& t) {
                                           const std::string journal =
                                               ExactlyOnceTest::journalNaming(t.clockPath(), true, 2);
                                           // Moved, not deleted: the old file keeps its inode in
                                           // use, so the new one cannot be given the same number.
                                           // Path and content are the same as before, which leaves
                                           // the identity alone to tell the two apart.
                                           std::filesystem::rename(t.clockPath(), t.dir.file("moved"));
                                           writeFile(t.clockPath(), "old\r\n");
                                           return journal;
                                       },
                                       "which is no longer the file that export wrote to"},
                      StaleJournalCase{
                          "ClockFileShorterThanBefore",
                          [](ExactlyOnceTest& t) { return ExactlyOnceTest::journalNaming(t.clockPath(), true, 40); },
                          "which is shorter (5 bytes) than before that export (40 bytes)"},
                      StaleJournalCase{"WithoutTheFilesIdentity",
                                       [](ExactlyOnceTest& t) {
                                           // Names the right file and a length it could be cut to,
                                           // but no device or inode. Without them the file cannot
                                           // be matched to the one the export wrote, so the
                                           // journal is refused.
                                           return "[Export in progress]\nClock file=" + t.clockPath() +
                                                  "\nClock file existed=1\nLength before=0\nKind=new clockings\n"
                                                  "Last ID before=1000\n";
                                       },
                                       "no \"Clock file device\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExactlyOnceTest, AJournalThatCannotBeReadStopsTheRunAndChangesNothing) {
    settings();
    writeFile(clockPath(), "old\r\n");
    // The journal breaks off after the clock file's name, so it does not say what to undo. The run
    // ends as Failed with one error box that names the journal, and leaves it in place.
    writeFile(journalPathFor(iniPath()), "[Export in progress]\nClock file=" + clockPath() + "\n");
    EXPECT_EQ(runExport(), common::RunOutcome::Failed);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find(journalPathFor(iniPath())), std::string::npos) << host.errors[0];
    EXPECT_EQ(readFile(clockPath()), "old\r\n");
    EXPECT_TRUE(fileExists(journalPathFor(iniPath())));
}

TEST_F(ExactlyOnceTest, ARunRecoversWhatTheLastOneLeftBeforeReadingAnything) {
    settings();
    writeFile(clockPath(), "old\r\n" + lineFor(1));
    writeFile(journalPathFor(iniPath()), journalNaming(clockPath(), true, 5));
    EXPECT_EQ(runExport(), common::RunOutcome::Completed);
    EXPECT_EQ(readFile(clockPath()), "old\r\n" + lineFor(1) + lineFor(2) + lineFor(3));
    EXPECT_EQ(storedLastIdText(), "1003");
}

TEST_F(ExactlyOnceTest, StaleTemporaryFilesOfASettingsWriteAreRemoved) {
    settings();
    // The name carries the writer's process id. 999999999 is above the highest id Linux gives out,
    // so that writer cannot be running, while the other file bears this process's own id and must
    // be kept.
    const std::string stale = dir.file(".Clockferry.INI.tmp-999999999-0");
    const std::string live = dir.file(".Clockferry.INI.tmp-" + std::to_string(::getpid()) + "-0");
    writeFile(stale, "half");
    writeFile(live, "being written");
    settleUnfinishedExport(iniPath());
    EXPECT_FALSE(fileExists(stale));
    EXPECT_TRUE(fileExists(live));
}

}  // namespace
