// Setting a server up from nothing with the real `clockferry` command: the readers, the event
// codes and the employee number field stored as the windows store them, refused values
// leaving the settings file as it was, every change kept out of a running export's way, and
// an export that runs on what the commands stored.
#include "clockferry/run/ExportSettings.h"
#include "tests/clockferry/windows/ClockferryDeployment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using clockferry::ReaderSetting;
using clockferry_test::ClockferryDeployment;
using testing_support::readFile;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One command line that has to be refused, with the start of the message it is refused with.
struct RefusedCase {
    const char* name;
    // One entry for one argument, so an empty value such as the one in NoEventCode stays an
    // argument of its own.
    QStringList arguments;
    const char* message;  // on standard error, after "Clockferry: Error: "
};
// googletest finds this overload through the namespace of the type and uses it to print a
// parameter; without it, a failure would show the raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedSetting : public ::testing::TestWithParam<RefusedCase> {};

// The deployment's file holds reader 542 (OUT) and "Last ID"; a refusal names the value,
// ends with status 2 and writes nothing, not even the values given beside the bad one.
TEST_P(RefusedSetting, EndsWithStatus2NamingTheValueAndTheFileStaysAsItWas) {
    const RefusedCase& c = GetParam();
    ClockferryDeployment deployment(0);
    // Taken before the command runs, as the reference for the comparison at the end.
    const std::string before = readFile(deployment.settingsPath());
    const auto end = deployment.runCommand(c.arguments);
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, 2) << end.standardError;
    // Searched for as a part of the output, so a case may give just the beginning of its message,
    // as "Reader number \"\" cannot be saved" does.
    EXPECT_TRUE(contains(end.standardError, std::string("Clockferry: Error: ") + c.message)) << end.standardError;
    EXPECT_TRUE(contains(end.standardError, " not changed.\n")) << end.standardError;
    // A refused command prints no list or value that could be taken for a stored one.
    EXPECT_EQ(end.standardOutput, "");
    // The whole text is compared, so a file written again with the same settings but other line
    // ends or another order would fail too.
    EXPECT_EQ(readFile(deployment.settingsPath()), before);
}

// A reader setting is divided at its last '=': "5=6=IN" is number "5=6" with direction IN, "=IN"
// has an empty number, and "5" has no direction to divide off. In "43,,44" the text between the
// two commas is the 2nd code, and it is empty. Numbers are compared as text when removing, so
// "0542" does not stand for reader 542. GoodReaderBesideABadOne shows that the arguments are
// checked together before anything is written: 7=IN alone would be accepted, but beside 8=UP it is
// not stored.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedSetting,
    ::testing::Values(
        RefusedCase{"NumberHoldingEquals",
                    {"readers", "--set", "5=6=IN"},
                    "Reader number \"5=6\" cannot be saved: a key of the settings file cannot hold the character '='"},
        RefusedCase{"NumberBeginningWithBracket",
                    {"readers", "--set", "[x=IN"},
                    "Reader number \"[x\" cannot be saved: a key of the settings file cannot begin with '['"},
        RefusedCase{"EmptyNumber", {"readers", "--set", "=IN"}, "Reader number \"\" cannot be saved"},
        RefusedCase{"NumberThatIsNoNumber",
                    {"readers", "--set", "x5=IN"},
                    "Reader number \"x5\" cannot be saved: an export takes only whole decimal numbers"},
        // Reader 542 is there: "0542" would be a second reader whose direction an export never finds.
        RefusedCase{"NumberWrittenOtherwiseThanBioStarGivesIt",
                    {"readers", "--set", "0542=IN"},
                    "Reader number \"0542\" cannot be saved: BioStar gives it as \"542\""},
        RefusedCase{"NoDirection",
                    {"readers", "--set", "5"},
                    "\"5\" is no reader setting: give NUMBER=DIRECTION, the direction IN, OUT or BOTH."},
        RefusedCase{"EmptyDirection", {"readers", "--set", "5="}, "Reader \"5\": \"\" is no direction"},
        RefusedCase{"UnknownDirection",
                    {"readers", "--set", "5=SIDEWAYS"},
                    "Reader \"5\": \"SIDEWAYS\" is no direction: give IN, OUT or BOTH."},
        RefusedCase{"GoodReaderBesideABadOne",
                    {"readers", "--set", "7=IN", "--set", "8=UP"},
                    "Reader \"8\": \"UP\" is no direction"},
        RefusedCase{"SetTwice", {"readers", "--set", "7=IN", "--set", "7=OUT"}, "Reader \"7\" is set twice."},
        RefusedCase{"SetAndRemoved",
                    {"readers", "--set", "542=IN", "--remove", "542"},
                    "Reader \"542\" is both set and removed."},
        RefusedCase{"RemoveAReaderThatIsNotThere", {"readers", "--remove", "7"}, "There is no reader \"7\" to remove."},
        RefusedCase{"RemoveSpeltOtherwise", {"readers", "--remove", "0542"}, "There is no reader \"0542\" to remove."},
        RefusedCase{"EmptyEventCode",
                    {"event-codes", "--set", "43,,44"},
                    "\"43,,44\" cannot be stored as \"Events to process\": the 2nd event code is empty."},
        RefusedCase{"EventCodeThatIsNoNumber",
                    {"event-codes", "--set", "x"},
                    "\"x\" cannot be stored as \"Events to process\": \"x\" is no event code"},
        RefusedCase{"EventCodesWithAnotherSeparator",
                    {"event-codes", "--set", "43;44"},
                    "\"43;44\" cannot be stored as \"Events to process\": \"43;44\" is no event code"},
        RefusedCase{"NoEventCode",
                    {"event-codes", "--set", ""},
                    "\"\" cannot be stored as \"Events to process\": an export refuses an empty list"},
        RefusedCase{"EmployeeFieldBeyondTwenty",
                    {"employee-field", "--set", "21"},
                    "\"21\" is no employee number field: give sFieldValue1 to sFieldValue20"},
        RefusedCase{"EmployeeFieldZero", {"employee-field", "--set", "0"}, "\"0\" is no employee number field"},
        RefusedCase{"EmployeeColumnBeyondTwenty",
                    {"employee-field", "--set", "sFieldValue21"},
                    "\"sFieldValue21\" is no employee number field"},
        RefusedCase{"EmployeeFieldLabelWithoutNumber",
                    {"employee-field", "--set", "Custom Field"},
                    "\"Custom Field\" is no employee number field"}),
    [](const auto& info) { return std::string(info.param.name); });

// One command line that has to succeed, with the key it writes, the value expected there and the
// start of what it prints.
struct StoredCase {
    const char* name;
    QStringList arguments;
    const char* section;
    const char* key;
    // The form in the file, which may differ from the argument: "3" is stored as "sFieldValue3".
    const char* stored;
    // May end early, as in the cases that stop at "(stored in \"", because the path that follows
    // belongs to the deployment and is not known here.
    const char* shown;  // standard output
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredSetting : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredSetting, IsStoredInTheFormTheWindowsWriteAndShown) {
    const StoredCase& c = GetParam();
    ClockferryDeployment deployment(0);
    const auto end = deployment.runCommand(c.arguments);
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    // The fallback text tells a key that was not written from one that was stored empty.
    EXPECT_EQ(platform::IniFile(deployment.settingsPath()).readString(c.section, c.key, "(missing)"), c.stored);
    // rfind() with position 0 can match at the very start alone, so this tests for a prefix.
    EXPECT_EQ(end.standardOutput.rfind(c.shown, 0), 0u) << end.standardOutput;
}

// Input is brought into one form before it is stored. " 43 , 44,151 " loses its blanks and becomes
// "43,44,151". An employee field may be given by number, by label or by column name, the last two
// in any letter case: "custom field 20" becomes "sFieldValue20" and "SFIELDVALUE7" becomes
// "sFieldValue7".
INSTANTIATE_TEST_SUITE_P(Values, StoredSetting,
                         ::testing::Values(StoredCase{"EventCodesWithBlanks",
                                                      {"event-codes", "--set", " 43 , 44,151 "},
                                                      "Event Codes",
                                                      "Events to process",
                                                      "43,44,151",
                                                      "Events to process: 43,44,151 (stored in \""},
                                           StoredCase{
                                               "EmployeeFieldByNumber",
                                               {"employee-field", "--set", "3"},
                                               "System",
                                               "Employee Number Field Name",
                                               "sFieldValue3",
                                               "Employee number field: sFieldValue3 (Custom Field 3) (stored in \""},
                                           StoredCase{"EmployeeFieldByLabel",
                                                      {"employee-field", "--set", "custom field 20"},
                                                      "System",
                                                      "Employee Number Field Name",
                                                      "sFieldValue20",
                                                      "Employee number field: sFieldValue20 (Custom Field 20)"},
                                           StoredCase{"EmployeeFieldByColumn",
                                                      {"employee-field", "--set", "SFIELDVALUE7"},
                                                      "System",
                                                      "Employee Number Field Name",
                                                      "sFieldValue7",
                                                      "Employee number field: sFieldValue7 (Custom Field 7)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadersCommand, ListsAddsUpdatesInPlaceAndRemoves) {
    ClockferryDeployment deployment(0);
    auto end = deployment.runCommand({"readers"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    // The reader that the deployment's own settings file starts with.
    EXPECT_EQ(end.standardOutput, "Reader 542: OUT\n");

    // Reader 542 is set last here but stays first in the output, because a known reader changes in
    // place; 1 and 2 are new and follow in the order given. Directions are taken in any letter
    // case and stored in capitals, so "in" becomes IN and "Both" becomes BOTH.
    end = deployment.runCommand({"readers", "--set", "1=in", "--set", "2=OUT", "--set", "542=Both"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_EQ(end.standardOutput, "Readers stored in \"" + deployment.settingsPath() +
                                      "\":\nReader 542: BOTH\nReader 1: IN\nReader 2: OUT\n");
    // What the reader setup window reads.
    EXPECT_EQ(clockferry::readReaders(deployment.settingsPath()),
              (std::vector<ReaderSetting>{{"542", "BOTH"}, {"1", "IN"}, {"2", "OUT"}}));

    end = deployment.runCommand({"readers", "--remove", "542", "--remove", "1"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_EQ(clockferry::readReaders(deployment.settingsPath()), (std::vector<ReaderSetting>{{"2", "OUT"}}));
    // Removing the last reader is allowed and ends with status 0, although no export can run
    // afterwards; the output says so instead.
    end = deployment.runCommand({"readers", "--remove", "2"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_TRUE(contains(end.standardOutput, "No reader is set up: an export refuses to run until one is.\n"))
        << end.standardOutput;
}

// A number written twice in the file is one reader to an export, with the later direction;
// setting it leaves one line, so that the direction set is the one an export takes.
TEST(ReadersCommand, ListsAsAnExportSeesThemAndSettingANumberGivenTwiceLeavesOne) {
    ClockferryDeployment deployment(0);
    testing_support::writeFile(deployment.settingsPath(),
                               "[Readers]\r\n7=IN\r\nabc=OUT\r\n7=OUT\r\n9=\r\n[Data File]\r\nLast ID=1000\r\n");
    auto end = deployment.runCommand({"readers"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    // Reader 7 is listed once, at the place of its first line but with OUT from its second. The
    // two entries that need attention are still listed, each with its consequence: "abc" stops an
    // export, while "9" without a direction just has its clockings left out.
    EXPECT_EQ(end.standardOutput,
              "Reader 7: OUT\n"
              "Reader abc: OUT (not a whole decimal number: an export refuses to run)\n"
              "Reader 9:  (no direction: its clockings are not exported)\n");

    // "abc" could not be set, as it is no whole decimal number, but it can be removed; otherwise a
    // file that holds such a reader could not be put right by this command.
    end = deployment.runCommand({"readers", "--set", "7=BOTH", "--remove", "abc"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    // The two lines of reader 7 have become one with BOTH. Reader 9 was not named in the command
    // and keeps its empty direction.
    EXPECT_EQ(clockferry::readReaders(deployment.settingsPath()),
              (std::vector<ReaderSetting>{{"7", "BOTH"}, {"9", ""}}));
}

// The reader table's capacity: a new reader beyond it is refused, a known one still changes.
TEST(ReadersCommand, ANewReaderBeyondTheTablesCapacityIsRefused) {
    ClockferryDeployment deployment(0);
    std::vector<ReaderSetting> full;
    // The deployment's reader 542 is among the numbers 1 to 1000, so the table is exactly full and
    // not one over.
    for (int i = 1; i <= 1000; ++i) full.push_back({std::to_string(i), "IN"});
    clockferry::writeReaders(deployment.settingsPath(), full);
    const std::string before = readFile(deployment.settingsPath());

    auto end = deployment.runCommand({"readers", "--set", "1001=IN"});
    EXPECT_EQ(end.exitCode, 2) << end.standardError;
    EXPECT_TRUE(contains(end.standardError,
                         "Clockferry: Error: Reader \"1001\" cannot be added: the reader table holds 1000 readers."))
        << end.standardError;
    EXPECT_EQ(readFile(deployment.settingsPath()), before);

    // The removal counts before the limit is applied, although it stands between the two settings:
    // 1000 readers less reader 1 plus reader 1001 are 1000 again. Reader 1000 is known and needs
    // no room.
    end = deployment.runCommand({"readers", "--set", "1000=OUT", "--remove", "1", "--set", "1001=IN"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    const auto readers = clockferry::readReaders(deployment.settingsPath());
    ASSERT_EQ(readers.size(), 1000u);
    // Without reader 1, the 999 readers that stay fill the places 0 to 998, with 1000 as the last
    // of them, and the new reader 1001 takes place 999.
    EXPECT_EQ(readers[998], (ReaderSetting{"1000", "OUT"}));
    EXPECT_EQ(readers[999], (ReaderSetting{"1001", "IN"}));
}

TEST(EventCodesCommand, ShowsWhetherTheListIsTheDefaultAndForgetsIt) {
    ClockferryDeployment deployment(0);
    // Shared by both forms of the output: after "stored in" it tells where the list is, after "the
    // default; no" which key is absent.
    const std::string where = "\"" + deployment.settingsPath() + "\" [Event Codes] Events to process";
    auto end = deployment.runCommand({"event-codes"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_EQ(end.standardOutput, "Events to process: 43,44,45,46,47,48,49,55,151 (the default; no " + where + ")\n");

    end = deployment.runCommand({"event-codes", "--set", "43"});
    EXPECT_EQ(end.standardOutput, "Events to process: 43 (stored in " + where + ")\n");

    // Going back to the default removes the key instead of storing the default list; a stored copy
    // would be shown as "stored in" and would still be found by the keyExists() check below.
    end = deployment.runCommand({"event-codes", "--default"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_EQ(end.standardOutput, "Events to process: 43,44,45,46,47,48,49,55,151 (the default; no " + where + ")\n");
    EXPECT_FALSE(platform::IniFile(deployment.settingsPath()).keyExists("Event Codes", "Events to process"));
}

// From no settings file at all: the readers and event codes set by the commands
// are the ones the export takes.
TEST(SetupCommands, AnExportRunsOnWhatTheCommandsStored) {
    ClockferryDeployment deployment(0);
    // This takes the stored "Last ID" away along with the reader. With the ID left in place, the
    // export would begin after it and pass over events numbered from 1.
    std::filesystem::remove(deployment.settingsPath());
    // The log number is also the second of the event's time, so event 5 happens at 12:00:05 and a
    // line of the clock file shows which event it came from. It has to stay below 60.
    const auto event = [](std::int64_t logIdn, std::int64_t reader, std::int64_t code) {
        return fixtures::BioStarEvent{.logIdn = logIdn,
                                      .dateTime = fixtures::bioStarTime(2010, 1, 1, 12, 0, static_cast<int>(logIdn)),
                                      .readerIdn = reader,
                                      .eventIdn = code,
                                      .userId = 7};
    };
    // Events 1, 2 and 5 have a reader and a code that the commands below set up. Event 3 has code
    // 45, which is in the default list but not in "43,44", and event 4 comes from reader 3, which
    // is not set up.
    const std::vector<fixtures::BioStarEvent> events{event(1, 1, 43), event(2, 2, 44), event(3, 1, 45), event(4, 3, 43),
                                                     event(5, 2, 43)};
    deployment.bioStar().addEvents(events.size(), [&](std::size_t i) { return events[i]; });

    // Run before any setup, this shows that the deployment really starts without readers, so the
    // later success is due to the commands. The refusal must not use the events up: the second
    // export still finds them.
    const auto refused = deployment.runCommand({"export"});
    EXPECT_EQ(refused.exitCode, 2) << refused.standardError;
    EXPECT_TRUE(contains(refused.standardError, "You have to setup at least one reader")) << refused.standardError;

    for (const QStringList& arguments :
         {QStringList{"readers", "--set", "1=IN", "--set", "2=OUT"}, QStringList{"event-codes", "--set", "43,44"},
          QStringList{"employee-field", "--set", "Custom Field 1"}}) {
        const auto end = deployment.runCommand(arguments);
        // Stops the test at the first command that fails, since the export below depends on all
        // three settings.
        ASSERT_EQ(end.exitCode, 0) << arguments.join(' ').toStdString() << "\n" << end.standardError;
    }
    const auto exported = deployment.runCommand({"export"});
    EXPECT_EQ(exported.exitCode, 0) << exported.standardError;
    // Reader 1 is IN and gives I, reader 2 is OUT and gives O. The seconds 01, 02 and 05 show that
    // events 3 and 4 were left out: 3 for its code, which proves that the stored list replaced the
    // default one, and 4 for its reader.
    EXPECT_EQ(readFile(deployment.clockPath()),
              "00001234 01/01/2010 12:00:01 I 0000000001\r\n"
              "00001234 01/01/2010 12:00:02 O 0000000002\r\n"
              "00001234 01/01/2010 12:00:05 O 0000000002\r\n");
    // The settings file was created by the commands, and the export has added its own "Last ID" to
    // it, the number of the newest event.
    EXPECT_EQ(deployment.lastId(), 5);
}

// Every change waits for no export: refused at once while one holds the lock, the file as it was.
TEST(SetupCommands, AreRefusedWhileAnExportHoldsTheLock) {
    ClockferryDeployment deployment(0);
    // Has to come before the file is read, so that the reference text is the one the commands find
    // while the lock is held.
    clockferry_test::holdTheExportLock(deployment);
    const std::string before = readFile(deployment.settingsPath());
    // Both ways to change the readers and the event codes are tried, since a removal or a return
    // to the default writes the file just as a new value does.
    for (const QStringList& arguments :
         {QStringList{"readers", "--set", "1=IN"}, QStringList{"readers", "--remove", "542"},
          QStringList{"event-codes", "--set", "43"}, QStringList{"event-codes", "--default"},
          QStringList{"employee-field", "--set", "2"}}) {
        const auto end = deployment.runCommand(arguments, {}, 20000);
        // A command that waited for the lock would run into the time limit given above and come
        // back unfinished; without this check it could look like some other failure.
        ASSERT_TRUE(end.finished) << arguments.join(' ').toStdString() << " waited for the lock";
        // A status of its own: a refused value ends with 2 and a file that cannot be written with
        // 5, so a script can tell that trying again later may help.
        EXPECT_EQ(end.exitCode, 6) << arguments.join(' ').toStdString() << "\n" << end.standardError;
        // The expected text stops before the process number, which differs from run to run.
        EXPECT_TRUE(
            contains(end.standardError, "Clockferry: Error: Another export is running with the settings file \"" +
                                            deployment.settingsPath() + "\" (Clockferry, process "))
            << end.standardError;
        EXPECT_EQ(readFile(deployment.settingsPath()), before);
    }
    // Looking needs no lock.
    for (const QStringList& arguments :
         {QStringList{"readers"}, QStringList{"event-codes"}, QStringList{"employee-field"}}) {
        // The lock is still held here, so status 0 shows that listing works during an export.
        EXPECT_EQ(deployment.runCommand(arguments).exitCode, 0) << arguments.join(' ').toStdString();
    }
}

TEST(SetupCommands, ASettingsFileThisAccountCannotWriteEndsWithStatus5NamingIt) {
    // setpriv starts a program with reduced privileges; the test is skipped where it is missing,
    // because the file's mode alone would not stop a command run by root.
    if (!testing_support::fileExists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    ClockferryDeployment deployment(0);
    // Mode 0444 forbids writing to an ordinary account, but root may write regardless, so the
    // commands have to run without root's privileges for the write to fail.
    deployment.runUnprivileged();
    ::chmod(deployment.settingsPath().c_str(), 0444);
    // The mode still allows reading, so the commands can load the settings and fail at the write,
    // which is the step tested here.
    const std::string before = readFile(deployment.settingsPath());
    for (const QStringList& arguments :
         {QStringList{"readers", "--set", "1=IN"}, QStringList{"event-codes", "--set", "43"},
          QStringList{"employee-field", "--set", "2"}}) {
        const auto end = deployment.runCommand(arguments);
        EXPECT_EQ(end.exitCode, 5) << arguments.join(' ').toStdString() << "\n" << end.standardError;
        // The closing quote is left out of the expected text, so a file name that merely begins
        // with the settings path is accepted as well.
        EXPECT_TRUE(contains(end.standardError, "Clockferry: Error: Cannot write file \"" + deployment.settingsPath()))
            << end.standardError;
        // Checked after each command, so a failed write that had emptied or shortened the file
        // would be pinned to the command that caused it.
        EXPECT_EQ(readFile(deployment.settingsPath()), before);
    }
}

}  // namespace
