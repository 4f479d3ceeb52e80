// The import run end to end: a real SQLite BioStar through ODBC into a real Firebird
// attendance database (embedded engine), settings and connection file in a temporary
// program folder, a scripted host for the window.
#include "platform/IniFile.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/odbc/OdbcConnection.h"
#include "rostermill/run/BioStarUserQuery.h"
#include "rostermill/run/ImportLock.h"
#include "rostermill/run/ImportRun.h"
#include "rostermill/run/ImportValues.h"
#include "tests/fixtures/AttendanceLocations.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/fixtures/MariaDbBioStar.h"
#include "tests/rostermill/run/ScriptedImportHost.h"
#include "tests/support/RequireMariaDb.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

namespace {

using namespace rostermill;
using fixtures::BioStarUser;
using fixtures::HourwiseRows;

// The date the run is told is today unless a test passes its own clock. emp() spells the same day
// as text in its EMPLOYMENT_DATE cell, so the two have to change together.
constexpr auto kToday = std::chrono::year{2026} / std::chrono::March / 14;

// The column order here is the cell order of emp(): a column added or moved in one must be added
// or moved in the other. Sorting by EMP_NO is by text, so "123" comes before "123456789", and both
// before "AB12".
const char* kEmpColumns =
    "SELECT EMP_NO, NAME, SURNAME, OCCUPATION, COST_CENTRE, GRADE, WORKPATTERN, DISCHARGED, EMPLOYMENT_DATE, "
    "DISCHARGE_DATE, DEPARTMENT, COMPANY, HOLIDAYCALENDAR, ISACTIVE, ID_NUMBER FROM EMP ORDER BY EMP_NO";
// Sorted as text too, so the zero padding decides the order: "000000E5" comes before "00000123",
// although E5 is the last employee number in the other table.
const char* kButtonColumns = "SELECT BUTTON_NUMBER, BUTTON_HLDR, EXPIRY_DATE FROM BUTTON ORDER BY BUTTON_NUMBER";
const char* kDepartmentColumns = "SELECT CODE, DESCRIPTION FROM DEPARTMENTS ORDER BY CODE";

// Builds the row expected for a newly inserted employee, with the fixed values the import gives to
// everyone. Only the number, the name and the department vary. ISACTIVE is expected as an empty
// string, while ID_NUMBER is expected as the text "<null>", so the two cells are not
// interchangeable.
std::vector<std::string> emp(const std::string& number, const std::string& name, const std::string& department) {
    return {number,       name,         "",         "01", "01", "01", "01",    "N",
            "2026-03-14", "2050-12-31", department, "01", "01", "",   "<null>"};
}

// The memo after a complete run: the three lines every run ends with, then the counts.
std::vector<std::string> finishedMemo(const ImportCounts& counts) {
    // The count line is the third one, which is why several tests look at host.memo[2] alone. With
    // the eight lines that summaryLines() adds, a complete memo has 11 lines.
    std::vector<std::string> lines{"", "Finished", "Imported : " + std::to_string(counts.rows)};
    for (const auto& line : summaryLines(counts)) lines.push_back(line);
    return lines;
}

// The closing steps of a complete run, in order: the memo, one pump, the beep, the pause,
// then the summary box (interactive) or the window's close (AUTO).
std::vector<std::string> closingSteps(const char* last) {
    // Round brackets matter here: they ask for 11 copies of "memo". With the four steps added
    // below the list has 15 entries, the number the callers pass to tail().
    std::vector<std::string> steps(3 + 8, "memo");
    for (const char* step : {"pump", "beep", "sleep", last}) steps.push_back(step);
    return steps;
}

// The last n entries, or the whole list when it is shorter. Without the std::min the start
// iterator would fall before begin(), and a run that logged too few steps would give undefined
// behaviour instead of a plain mismatch.
std::vector<std::string> tail(const std::vector<std::string>& order, std::size_t n) {
    return {order.end() - static_cast<std::ptrdiff_t>(std::min(n, order.size())), order.end()};
}

class ImportRunTest : public ::testing::Test {
protected:
    // Leaves everything ready but nothing opened: the run opens both databases itself.
    // makeBioStar() is called here and not in a constructor, because a virtual call from the base
    // constructor would not reach the override in ImportRunOn.
    void SetUp() override {
        hourwisePath = data.file("HW.FDB");
        fixtures::createHourwiseDatabase(hourwisePath);
        testing_support::writeHourwiseStore(program.path(), hklm.path(), {.path = data.path(), .name = "HW.FDB"});
        biostar = makeBioStar();
        biostar->addDepartment(3, "Sales");
        biostar->addDepartment(7, "Workshop");
        biostar->addDepartment(9, "Stores");
        // Only sets the string. Tests of an unreachable BioStar replace it before they start the
        // run.
        bioStarConnection.setConnectionString(biostar->connectionString());
        state = std::make_unique<RostermillState>();
    }

    // The BioStar the run reads: a SQLite file with VARCHAR(n) text columns unless a test
    // asks for another.
    virtual std::unique_ptr<fixtures::BioStarDatabase> makeBioStar() {
        return std::make_unique<fixtures::BioStarFixture>(data.file("BioStar.db"));
    }

    // The run goes first because it works with the connection closed next. Both happen before the
    // members are destroyed, so the database is closed while its temporary folder still exists.
    void TearDown() override {
        run.reset();
        attendanceDatabase.close();
    }

    // Six users, each for a different path. Ann, bob and carl have plain numbers, and bob and carl
    // share department 7. Dora has no number, Émile's name holds bytes outside ASCII, and the last
    // user has no custom-info row. The query's inner join drops that last one, so the run reads 5
    // rows and inserts 4 employees.
    void addStandardUsers() {
        biostar->addUser(
            {.userIdn = 1, .userId = "1", .name = "Ann Lee", .departmentIdn = 3, .customFields = {{1, "123"}}});
        biostar->addUser(
            {.userIdn = 2, .userId = "2", .name = "bob", .departmentIdn = 7, .customFields = {{1, "123456789"}}});
        biostar->addUser(
            {.userIdn = 3, .userId = "3", .name = "carl", .departmentIdn = 7, .customFields = {{1, "ab12"}}});
        biostar->addUser({.userIdn = 4, .userId = "4", .name = "dora", .departmentIdn = 9, .customFields = {}});
        // The name mixes a single byte E9 with the two-byte sequence C3 A9, and both must arrive
        // unchanged while the ASCII letters become capitals. A hex escape takes in every hex digit
        // that follows it, so take care when placing a letter from a to f straight after one.
        biostar->addUser({.userIdn = 5,
                          .userId = "5",
                          .name = "\xE9mile caf\xC3\xA9",
                          .departmentIdn = 9,
                          .customFields = {{1, "e5"}}});
        biostar->addUser({.userIdn = 6, .userId = "6", .name = "no info", .departmentIdn = 3, .withCustomInfo = false});
    }

    // Writes the two settings the run reads. The department list is flat text of code and name in
    // turn, each followed by a comma: "3,Sales,7,Workshop," is two departments. An empty list
    // means no filter. A test that never calls this runs without either value in the INI file.
    void settings(const std::string& departments, const std::string& field = "sFieldValue1") {
        platform::IniFile ini(iniPath());
        ini.writeString("Departments", "Department names", departments);
        ini.writeString("System", "Employee Number Field Name", field);
    }

    std::string iniPath() const { return program.file("Rostermill.INI"); }

    // Builds a new run on the shared fixture objects and replaces any earlier one, so the returned
    // reference is good until the next call or TearDown(). An empty first argument is left out of
    // the argument list altogether, which is the interactive start. To run the same object twice,
    // tests call run->run() and not this method again.
    ImportRun& importRun(
        const std::string& firstArgument = "", Today today = [] { return kToday; }) {
        common::ProgramEnvironment environment{program.path(), iniPath(), hklm.path(), {}};
        if (!firstArgument.empty()) environment.arguments.push_back(firstArgument);
        run = std::make_unique<ImportRun>(environment, std::move(today), *state, bioStarConnection, attendanceDatabase,
                                          host);
        return *run;
    }

    // Reads what is really in the database file, through a connection of its own. The one the run
    // used is closed first, so it is closed after any call to this helper.
    HourwiseRows rows(const char* sql) {
        attendanceDatabase.close();
        return fixtures::readHourwiseRows(hourwisePath, sql);
    }

    // The folders are declared first and so are destroyed last, after the connections and the run
    // that use files in them. The INI file and the connection file lie in program, the databases
    // in data.
    testing_support::TempDir program;
    testing_support::TempDir hklm;
    testing_support::TempDir data;
    std::string hourwisePath;
    std::unique_ptr<fixtures::BioStarDatabase> biostar;
    platform::OdbcConnection bioStarConnection;
    platform::FirebirdDatabase attendanceDatabase;
    // Shared by test and run: tests set cancelRequested here as the window's Cancel button would,
    // and read back the department list and count the run worked out.
    std::unique_ptr<RostermillState> state;
    testing_support::ScriptedImportHost host;
    // Declared last so that it is destroyed before everything it refers to, even if TearDown() has
    // not reset it.
    std::unique_ptr<ImportRun> run;
};

TEST_F(ImportRunTest, FullImportWithoutFilter) {
    addStandardUsers();
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    EXPECT_TRUE(host.errors.empty()) << host.errors[0];
    // Names and numbers are stored in capitals, but only ASCII letters change: "ab12" becomes
    // "AB12", while the bytes E9 and C3 A9 stay as they were.
    EXPECT_EQ(rows(kEmpColumns), (HourwiseRows{emp("123", "ANN LEE", "3"), emp("123456789", "BOB", "7"),
                                               emp("AB12", "CARL", "7"), emp("E5", "\xE9MILE CAF\xC3\xA9", "9")}));
    // A card number is the employee number filled up with zeros to eight characters, so "E5" gives
    // "000000E5". The nine-character number is kept whole, not cut.
    EXPECT_EQ(rows(kButtonColumns), (HourwiseRows{{"000000E5", "E5", "2050-12-31"},
                                                  {"00000123", "123", "2050-12-31"},
                                                  {"0000AB12", "AB12", "2050-12-31"},
                                                  {"123456789", "123456789", "2050-12-31"}}));
    EXPECT_EQ(rows(kDepartmentColumns), (HourwiseRows{{"3", "SALES"}, {"7", "WORKSHOP"}, {"9", "STORES"}}));
    // Five rows have a custom-info row; dora's NULL number is counted but not inserted.
    EXPECT_EQ(run->counts().rows, 5);
    EXPECT_EQ(host.labels, (std::vector<std::string>{"Records to process = 5"}));
    EXPECT_EQ(host.progressMaximum, 5);
    EXPECT_EQ(host.progressPosition, 5);
    // Four users have a number, so four departments are tried: 3, 7, 7 and 9. That gives three
    // added and one already there. The rows line counts 5 because it includes dora, who appears
    // again in the last line.
    EXPECT_EQ(host.memo,
              (std::vector<std::string>{"", "Finished", "Imported : 5", "Rows read : 5", "Employees added : 4",
                                        "Employees already there : 0", "Cards added : 4", "Cards already there : 0",
                                        "Departments added : 3", "Departments already there : 1",
                                        "Users without an employee number : 1"}));
    EXPECT_EQ(host.informations, (std::vector<std::string>{"Finished\rImported : 5"}));
    EXPECT_EQ(host.sleeps, (std::vector<int>{2000}));
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(host.closeButtonShown);
    EXPECT_EQ(host.mergeStates, (std::vector<bool>{true}));
    EXPECT_EQ(host.cursorRestores, 1);
    EXPECT_EQ(host.windowCloses, 0);
    EXPECT_FALSE(bioStarConnection.isOpen());
    EXPECT_FALSE(attendanceDatabase.isOpen());
    EXPECT_EQ(tail(host.order, 15), closingSteps("information"));
    // No settings() call came before, so the value found here was written by the run from its
    // default. The "?" would appear if the key were absent.
    EXPECT_EQ(platform::IniFile(iniPath()).readString("System", "Employee Number Field Name", "?"), "sFieldValue1");
}

TEST_F(ImportRunTest, FilterKeepsOnlyTheChosenDepartments) {
    addStandardUsers();
    // Department 9 is left out of the list, so dora and Émile fall away in the query itself: they
    // are not read, and the row count drops from 5 to 3.
    settings("3,Sales,7,Workshop,");
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    EXPECT_EQ(rows("SELECT EMP_NO, DEPARTMENT FROM EMP ORDER BY EMP_NO"),
              (HourwiseRows{{"123", "3"}, {"123456789", "7"}, {"AB12", "7"}}));
    EXPECT_EQ(rows(kDepartmentColumns), (HourwiseRows{{"3", "SALES"}, {"7", "WORKSHOP"}}));
    EXPECT_EQ(host.memo[2], "Imported : 3");
    EXPECT_EQ(state->chosenCount, 2);
    EXPECT_EQ(state->departmentList, "3,Sales,7,Workshop,");
}

TEST_F(ImportRunTest, ExistingEmployeeStillGetsCardAndDepartmentAttempted) {
    biostar->addUser({.userIdn = 1, .userId = "1", .name = "Ann", .departmentIdn = 3, .customFields = {{1, "123"}}});
    {
        platform::FirebirdDatabase db;
        db.open({.service = hourwisePath, .user = "SYSDBA"});
        db.startTransaction();
        // This row has only a number and a name. The import must leave it as it is, so the name
        // "EARLIER" survives, and still add the missing card and department. The block closes this
        // separate connection before the run opens its own.
        db.executeDirect("INSERT INTO EMP (EMP_NO, NAME) VALUES ('123', 'EARLIER')");
        db.commit();
    }
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    EXPECT_EQ(rows("SELECT EMP_NO, NAME FROM EMP"), (HourwiseRows{{"123", "EARLIER"}}));
    EXPECT_EQ(rows(kButtonColumns), (HourwiseRows{{"00000123", "123", "2050-12-31"}}));
    EXPECT_EQ(rows(kDepartmentColumns), (HourwiseRows{{"3", "SALES"}}));
    EXPECT_EQ(run->counts().employeesThere, 1);
    EXPECT_EQ(run->counts().cardsAdded, 1);
    EXPECT_EQ(run->counts().departmentsAdded, 1);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.memo[2], "Imported : 1");
}

// The run does not remember departments it has handled. Each of the three users causes an insert
// attempt for department 7: the first adds it and the other two find it there, which is not an
// error.
TEST_F(ImportRunTest, ManyUsersOfOneDepartmentTryTheDepartmentEachTime) {
    for (int i = 1; i <= 3; ++i) {
        biostar->addUser({.userIdn = i,
                          .userId = std::to_string(i),
                          .name = "u",
                          .departmentIdn = 7,
                          .customFields = {{1, std::to_string(100 + i)}}});
    }
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    EXPECT_EQ(rows(kDepartmentColumns), (HourwiseRows{{"7", "WORKSHOP"}}));
    EXPECT_EQ(run->counts().departmentsAdded, 1);
    EXPECT_EQ(run->counts().departmentsThere, 2);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM EMP"), (HourwiseRows{{"3"}}));
}

TEST_F(ImportRunTest, EmptyResultStillEndsNormally) {
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    EXPECT_EQ(host.progressMaximum, 0);
    EXPECT_EQ(host.labels, (std::vector<std::string>{"Records to process = 0"}));
    // Default counts are all zero, so this expects the full report with zeros and not a shortened
    // one.
    EXPECT_EQ(host.memo, finishedMemo(ImportCounts{}));
    EXPECT_EQ(host.informations, (std::vector<std::string>{"Finished\rImported : 0"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM EMP"), (HourwiseRows{{"0"}}));
}

TEST_F(ImportRunTest, ChosenColumnHoldsTheEmployeeNumber) {
    // Two columns are filled so that a run reading the default column would be caught: it would
    // import "WRONG" instead of "X20". The key in customFields is the number at the end of the
    // sFieldValue column name.
    biostar->addUser(
        {.userIdn = 1, .userId = "1", .name = "Ann", .departmentIdn = 3, .customFields = {{1, "wrong"}, {20, "x20"}}});
    settings("", "sFieldValue20");
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    EXPECT_EQ(rows("SELECT EMP_NO FROM EMP"), (HourwiseRows{{"X20"}}));
}

TEST_F(ImportRunTest, AutoClosesTheWindowWithoutABox) {
    addStandardUsers();
    // Lower case on purpose: the argument is matched without regard to case.
    EXPECT_EQ(importRun("auto").run(), common::RunOutcome::Completed);
    EXPECT_TRUE(host.informations.empty());
    EXPECT_EQ(host.windowCloses, 1);
    EXPECT_EQ(tail(host.order, 15), closingSteps("close"));
}

TEST_F(ImportRunTest, OtherFirstArgumentsAreInteractive) {
    // The whole argument has to match, so one that merely begins with AUTO still gets the summary
    // box and leaves the window open.
    EXPECT_EQ(importRun("AUTOMATIC").run(), common::RunOutcome::Completed);
    EXPECT_EQ(host.windowCloses, 0);
    EXPECT_EQ(host.informations.size(), 1u);
}

// One pair of settings the run has to refuse. The pointers own nothing, so text built at run time
// has to live elsewhere for as long as the cases do, as the long department list does in a
// constant of its own.
struct BadSettingsCase {
    const char* name;
    const char* departments;
    const char* field;
    const char* named;  // the value the box must name
};

// A list of more departments than a run's tables hold: codes 1 to 501.
const std::string kMoreDepartmentsThanARunTakes = [] {
    std::string list;
    // Makes "1,D1,2,D2," and so on up to "501,D501,". Each pair is valid in itself, so only the
    // number of pairs can be the reason for the refusal.
    for (int code = 1; code <= 501; ++code) list += std::to_string(code) + ",D" + std::to_string(code) + ",";
    return list;
}();

class ImportRunBadSettingsTest : public ImportRunTest, public ::testing::WithParamInterface<BadSettingsCase> {};

TEST_P(ImportRunBadSettingsTest, RefusedBeforeAnyQueryWithOneBox) {
    const auto& row = GetParam();
    addStandardUsers();
    settings(row.departments, row.field);
    EXPECT_EQ(importRun().run(), common::RunOutcome::BadSettings);
    ASSERT_EQ(host.errors.size(), 1u);
    // The value is looked for together with its quotes. For the empty code this means two quotes
    // side by side, which a search for the bare empty string could not check because it would
    // match anything.
    EXPECT_NE(host.errors[0].find(std::string("\"") + row.named + "\""), std::string::npos) << host.errors[0];
    EXPECT_FALSE(bioStarConnection.isOpen());
    EXPECT_FALSE(attendanceDatabase.isOpen());
    EXPECT_TRUE(host.memo.empty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM EMP"), (HourwiseRows{{"0"}}));
    // The column name is still written back as read.
    EXPECT_EQ(platform::IniFile(iniPath()).readString("System", "Employee Number Field Name", "?"), row.field);
}

// In the first row a comma inside the name "Sales, North" shifts the pairs, so " North" lands
// where a code belongs and is reported with its blank. Codes go between single quotes in the SQL
// text, so a code holding a quote would end the literal early. Column names must match one of the
// twenty exactly, case included. For too many departments the box names the setting, not a value.
INSTANTIATE_TEST_SUITE_P(
    Rows, ImportRunBadSettingsTest,
    ::testing::Values(BadSettingsCase{"CommaShiftedPairs", "3,Sales, North,7,Workshop,", "sFieldValue1", " North"},
                      BadSettingsCase{"QuoteInCode", "3') OR ('1'='1,x,", "sFieldValue1", "3') OR ('1'='1"},
                      BadSettingsCase{"EmptyCode", ",Sales,", "sFieldValue1", ""},
                      BadSettingsCase{"ColumnOutsideTheTwenty", "", "sFieldValue21", "sFieldValue21"},
                      BadSettingsCase{"ColumnInOtherCase", "", "sfieldvalue1", "sfieldvalue1"},
                      BadSettingsCase{"ColumnWithSql", "", "sFieldValue1 FROM TB_USER --",
                                      "sFieldValue1 FROM TB_USER --"},
                      BadSettingsCase{"MoreDepartmentsThanARunTakes", kMoreDepartmentsThanARunTakes.c_str(),
                                      "sFieldValue1", "Department names"}),
    [](const auto& info) { return std::string(info.param.name); });

// A list of a few hundred departments is longer than an INI value is usually read: it is
// read whole, and the users of the department listed last are imported too.
TEST_F(ImportRunTest, ALongDepartmentListIsReadWhole) {
    std::string list;
    // 300 pairs of 26 characters each, 7800 in all. That is long enough for this test, yet fewer
    // pairs than the 501 that are refused for their number.
    for (int code = 100; code < 400; ++code)
        list += std::to_string(code) + ",Department number " + std::to_string(code) + ",";
    // A guard on the test itself: if the limit were ever raised above this length, the list would
    // no longer show that longer values are read whole.
    ASSERT_GT(list.size(), platform::kIniMaxValueLength);
    biostar->addDepartment(399, "Last");
    biostar->addUser({.userIdn = 1, .userId = "1", .name = "Last", .departmentIdn = 399, .customFields = {{1, "399"}}});
    settings(list, "sFieldValue1");
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    EXPECT_EQ(rows("SELECT EMP_NO, DEPARTMENT FROM EMP"), (HourwiseRows{{"399", "399"}}));
}

TEST_F(ImportRunTest, CancelYesEndsAtOnceAndLetsTheAttendanceDatabaseGo) {
    addStandardUsers();
    // Pumps are numbered on across both runs below. If they started again at 1, the second run
    // would set the request once more and ask a second question.
    host.onPump = [&](int pump) {
        if (pump == 2) state->cancelRequested = true;
    };
    host.answers = {true};
    EXPECT_EQ(importRun().run(), common::RunOutcome::Cancelled);
    EXPECT_EQ(host.questions, (std::vector<std::string>{"Cancel Import ?"}));
    EXPECT_EQ(host.progressPosition, 2);
    EXPECT_TRUE(host.memo.empty());
    EXPECT_TRUE(host.informations.empty());
    EXPECT_FALSE(host.closeButtonShown);
    EXPECT_TRUE(bioStarConnection.isOpen());
    // The attendance database and its lock are let go at once: a window left open after a
    // cancelled run holds up no other import.
    EXPECT_FALSE(attendanceDatabase.isOpen());
    // The lock taken here is a temporary and is released at the end of the statement. Kept in a
    // variable, it would make the second run below end as Locked.
    EXPECT_TRUE(takeImportLockBeside(iniPath(), fixtures::attendanceLocation(hourwisePath)).held());
    EXPECT_FALSE(run->isRunning());
    // The request was answered: the next run does not ask again before Cancel is pressed.
    EXPECT_FALSE(state->cancelRequested);
    // The same object runs again with BioStar still open from the cancelled run. It starts from
    // the first row, and whatever the cancelled run had already inserted is simply found there, so
    // the total is still 4.
    EXPECT_EQ(run->run(), common::RunOutcome::Completed);
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_TRUE(takeImportLockBeside(iniPath(), fixtures::attendanceLocation(hourwisePath)).held());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM EMP"), (HourwiseRows{{"4"}}));
}

// A Cancel pressed during a run that then ended another way (here BioStar could not be
// opened) is not carried into the next run either.
TEST_F(ImportRunTest, ARunThatEndsClearsACancelRequestItDidNotAsk) {
    bioStarConnection.setConnectionString("Driver=NoSuchDriver;Database=" + data.file("x.db") + ";");
    // The request is set before the run starts. Opening BioStar fails before the point where the
    // question would be asked, so only the end of the run can clear it.
    state->cancelRequested = true;
    EXPECT_EQ(importRun().run(), common::RunOutcome::BioStarUnreachable);
    EXPECT_FALSE(state->cancelRequested);
    EXPECT_TRUE(host.questions.empty());
}

// Midnight passes during a run: "today" is asked at each employee insert, so the employees
// inserted after it carry the new date.
TEST_F(ImportRunTest, EachEmployeeIsDatedTheDayItIsInserted) {
    for (int i = 1; i <= 4; ++i) {
        biostar->addUser({.userIdn = i,
                          .userId = std::to_string(i),
                          .name = "u",
                          .departmentIdn = 3,
                          .customFields = {{1, std::to_string(i)}}});
    }
    // Goes through sys_days because a calendar date has no addition of days. This way the sum also
    // stays right across the end of a month if kToday is changed.
    const auto nextDay = std::chrono::year_month_day{std::chrono::sys_days{kToday} + std::chrono::days{1}};
    auto clock = kToday;
    int asked = 0;
    host.onPump = [&](int pump) {
        // The third pump comes before the third employee is inserted, so the first two carry March
        // 14 and the last two March 15.
        if (pump == 3) clock = nextDay;
    };
    EXPECT_EQ(importRun("",
                        [&] {
                            ++asked;
                            return clock;
                        })
                  .run(),
              common::RunOutcome::Completed);
    // Once for each insert: a date read at the start and reused would give 1 here, and every
    // employee the old day.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(rows("SELECT EMPLOYMENT_DATE, COUNT(*) FROM EMP GROUP BY 1 ORDER BY 1"),
              (HourwiseRows{{"2026-03-14", "2"}, {"2026-03-15", "2"}}));
}

// A second import of the same attendance database, however its location is written, is
// refused before the database is touched, with a box naming the database and who holds it.
struct LocationCase {
    const char* name;
    // A function and not a fixed string, because the folder exists only once the test is running.
    // Some spellings also need a directory or link created inside it first.
    std::string (*folder)(const std::string& data);  // the folder the connection file names
};

// GoogleTest finds this by argument lookup and prints the case name in its messages. Without it
// the parameter would be shown as raw bytes. The other PrintTo functions below serve the same
// purpose.
void PrintTo(const LocationCase& row, std::ostream* out) { *out << row.name; }

class ImportLockRefusalTest : public ImportRunTest, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(ImportLockRefusalTest, AnotherImportOnTheSameDatabaseIsRefused) {
    addStandardUsers();
    const std::string folder = GetParam().folder(data.path());
    testing_support::writeHourwiseStore(program.path(), hklm.path(), {.path = folder, .name = "HW.FDB"});
    // Taken with the plain path, while the connection file may spell the same place differently:
    // the refusal shows that both lead to one lock. The variable keeps the lock held for the whole
    // test.
    const platform::FileLock other = takeImportLockBeside(iniPath(), fixtures::attendanceLocation(hourwisePath));
    ASSERT_TRUE(other.held());
    EXPECT_EQ(importRun("AUTO").run(), common::RunOutcome::Locked);
    ASSERT_EQ(host.errors.size(), 1u);
    // The box shows the location as the connection file writes it, not the resolved path, so the
    // user can recognise the setting.
    EXPECT_NE(host.errors[0].find("\"" + folder + "HW.FDB\""), std::string::npos) << host.errors[0];
    // The holder named is this very process, because the test itself took the lock. It also shows
    // that the lock keeps out a second taker within one process.
    EXPECT_NE(host.errors[0].find("Rostermill, process " + std::to_string(::getpid())), std::string::npos)
        << host.errors[0];
    EXPECT_FALSE(attendanceDatabase.isOpen());
    EXPECT_TRUE(host.memo.empty());
    // Even an AUTO run leaves its window open after a refusal. Only a completed run closes it.
    EXPECT_EQ(host.windowCloses, 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM EMP"), (HourwiseRows{{"0"}}));
}

// Each folder must end in a slash, as the test appends "HW.FDB" directly to it. The directory
// "sub" is really created, since a path through ".." resolves only if the part before it exists.
INSTANTIATE_TEST_SUITE_P(Spellings, ImportLockRefusalTest,
                         ::testing::Values(LocationCase{"SamePath", [](const std::string& data) { return data; }},
                                           LocationCase{"ThroughDotDot",
                                                        [](const std::string& data) {
                                                            std::filesystem::create_directory(data + "sub");
                                                            return data + "sub/../";
                                                        }},
                                           LocationCase{"ThroughALink",
                                                        [](const std::string& data) {
                                                            std::filesystem::create_directory_symlink(data,
                                                                                                      data + "link");
                                                            return data + "link/";
                                                        }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportRunTest, AnotherDatabaseIsNotHeldUp) {
    addStandardUsers();
    // The lock lies beside the same INI file but belongs to another database location. OTHER.FDB
    // is only named here, as the lock needs its location and not its contents.
    const platform::FileLock other =
        takeImportLockBeside(iniPath(), fixtures::attendanceLocation(data.file("OTHER.FDB")));
    ASSERT_TRUE(other.held());
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    EXPECT_TRUE(host.errors.empty()) << host.errors[0];
    // A finished run lets go of its lock with the database.
    EXPECT_TRUE(takeImportLockBeside(iniPath(), fixtures::attendanceLocation(hourwisePath)).held());
}

TEST_F(ImportRunTest, CancelNoClearsTheRequestAndCarriesOn) {
    addStandardUsers();
    host.onPump = [&](int pump) {
        if (pump == 1) state->cancelRequested = true;
    };
    // No answer is scripted for this test, and the host then answers no. The question comes once,
    // all five rows are still read, and the cleared request keeps it from coming back at the next
    // row.
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_FALSE(state->cancelRequested);
    EXPECT_EQ(host.memo[2], "Imported : 5");
}

TEST_F(ImportRunTest, ASecondRunWhileOneRunsIsRefused) {
    addStandardUsers();
    ImportRun& importer = importRun();
    std::vector<common::RunOutcome> inner;
    std::vector<bool> running;
    // Calls run() from inside the pump, as a second press of the button would while the window
    // handles its messages. The inner call must return at once and leave the outer run's counts,
    // memo and running flag alone.
    host.onPump = [&](int pump) {
        if (pump == 1) {
            running.push_back(importer.isRunning());
            inner.push_back(importer.run());
        }
    };
    EXPECT_EQ(importer.run(), common::RunOutcome::Completed);
    EXPECT_EQ(inner, (std::vector<common::RunOutcome>{common::RunOutcome::Refused}));
    EXPECT_EQ(running, (std::vector<bool>{true}));
    EXPECT_FALSE(importer.isRunning());
    // Exactly one report: the refused call writes nothing to the memo.
    EXPECT_EQ(host.memo, finishedMemo(importer.counts()));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM EMP"), (HourwiseRows{{"4"}}));
}

TEST_F(ImportRunTest, ASecondNormalRunInsertsNothingNewAndReportsAgain) {
    addStandardUsers();
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    EXPECT_EQ(run->run(), common::RunOutcome::Completed);
    // Every insert of the second run finds its row there already.
    const ImportCounts& again = run->counts();
    // The counts start afresh with each run. Had they been carried over, the employees, cards and
    // departments added by the first run would still show here.
    EXPECT_EQ(again.employeesAdded + again.cardsAdded + again.departmentsAdded, 0);
    EXPECT_EQ(again.employeesThere, 4);
    EXPECT_EQ(again.cardsThere, 4);
    EXPECT_EQ(again.departmentsThere, 4);
    EXPECT_TRUE(host.errors.empty());
    // The memo is not cleared between runs, so it holds two reports of 11 lines, and the check
    // after this one takes only the last of them.
    EXPECT_EQ(host.memo.size(), 2 * finishedMemo(again).size());
    EXPECT_EQ(tail(host.memo, 11), finishedMemo(again));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM EMP"), (HourwiseRows{{"4"}}));
}

TEST_F(ImportRunTest, BioStarThatDoesNotOpenShowsOneBoxAndLeavesTheAttendanceDatabaseAlone) {
    bioStarConnection.setConnectionString("Driver=NoSuchDriver;Database=" + data.file("x.db") + ";");
    EXPECT_EQ(importRun().run(), common::RunOutcome::BioStarUnreachable);
    ASSERT_EQ(host.errors.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // message begins with the text.
    EXPECT_EQ(host.errors[0].rfind("Error opening database [", 0), 0u) << host.errors[0];
    EXPECT_FALSE(attendanceDatabase.isOpen());
    EXPECT_TRUE(host.labels.empty());
}

TEST_F(ImportRunTest, AttendanceDatabaseThatDoesNotOpenLeavesBioStarOpen) {
    addStandardUsers();
    // Replaces the connection file from SetUp() with one naming a database that does not exist.
    // BioStar is opened first, which is why it is already open when this failure comes, and it is
    // left so.
    testing_support::writeHourwiseStore(program.path(), hklm.path(), {.path = data.path(), .name = "MISSING.FDB"});
    EXPECT_EQ(importRun().run(), common::RunOutcome::AttendanceUnreachable);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("MISSING.FDB"), std::string::npos) << host.errors[0];
    EXPECT_TRUE(bioStarConnection.isOpen());
    EXPECT_FALSE(attendanceDatabase.isOpen());
    EXPECT_TRUE(host.memo.empty());
}

TEST_F(ImportRunTest, AttendanceTableWithoutTheUpdateColumnsStopsBeforeAnyInsert) {
    addStandardUsers();
    {
        platform::FirebirdDatabase db;
        db.open({.service = hourwisePath, .user = "SYSDBA"});
        db.startTransaction();
        // The database still opens, so the outcome is AttendanceFailed and not
        // AttendanceUnreachable. The missing column must be noticed before the first insert, or
        // the table would hold some employees after the failure.
        db.executeDirect("ALTER TABLE EMP DROP ID_NUMBER");
        db.commit();
    }
    EXPECT_EQ(importRun().run(), common::RunOutcome::AttendanceFailed);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("ID_NUMBER"), std::string::npos) << host.errors[0];
    EXPECT_FALSE(run->isRunning());
    EXPECT_TRUE(host.memo.empty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM EMP"), (HourwiseRows{{"0"}}));
}

// A source database to repeat the text test on: MariaDB or a SQLite file, each with bounded or
// unbounded text columns, because a driver may hand over the two kinds differently.
struct Backend {
    const char* name;
    bool mariaDb;
    fixtures::TextColumns columns;
};

void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }

class ImportRunOn : public ImportRunTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        // Comes before the base SetUp(), which already builds the BioStar through makeBioStar()
        // and so needs the server.
        if (GetParam().mariaDb) REQUIRE_MARIADB_SERVER();
        ImportRunTest::SetUp();
    }
    std::unique_ptr<fixtures::BioStarDatabase> makeBioStar() override {
        if (GetParam().mariaDb) return std::make_unique<fixtures::MariaDbBioStar>(GetParam().columns);
        return std::make_unique<fixtures::BioStarFixture>(data.file("BioStar.db"), GetParam().columns);
    }
};

// One user's texts as BioStar holds them (nothing: NULL), and what the attendance database
// then holds: EMP_NO, NAME, BUTTON_NUMBER, DESCRIPTION, or no rows at all.
struct ImportTextCase {
    const char* name;
    std::optional<std::string> employeeNumber;
    std::optional<std::string> userName;
    std::optional<std::string> departmentName;
    std::vector<std::string> written;
};

// 26 letters, 5 digits and a blank make exactly 32 characters. The blank at the end would be lost
// if the text were trimmed or cut one short.
const std::string kFull32 = "abcdefghijklmnopqrstuvwxyz01234 ";
// Exactly 64 bytes: 2 blanks, 30 letters, the byte E9, 30 letters and a blank. It tests full
// width, blanks at both ends and a byte outside ASCII at once. Counted as UTF-8 text that byte
// would not even be valid.
const std::string kFull64 = "  " + std::string(30, 'n') + "\xE9" + std::string(30, 'm') + " ";

// Blanks count as characters in the padding: "77 " has three, so five zeros go in front and the
// card is "0000077 ". A NULL name or department arrives as an empty string, just like an empty
// one. An empty or NULL employee number means nothing is written for that user, the department
// included.
const ImportTextCase kImportTexts[] = {
    {"TrailingBlanks", "77 ", "Ann ", "Sales ", {"77 ", "ANN ", "0000077 ", "SALES "}},
    {"LeadingBlanks", "  ab", "  bob", "  Yard", {"  AB", "  BOB", "0000  AB", "  YARD"}},
    {"EightBitBytes",
     "\xE9t\xE9",
     "\xE9mile caf\xE9 \xFF",
     "d\xE9p\xF4t",
     {"\xE9T\xE9", "\xE9MILE CAF\xE9 \xFF", "00000\xE9T\xE9", "D\xE9P\xF4T"}},
    {"EmptyNameAndDepartment", "e1", "", "", {"E1", "", "000000E1", ""}},
    {"NullNameAndDepartment", "n1", std::nullopt, std::nullopt, {"N1", "", "000000N1", ""}},
    {"FullWidth",
     kFull32,
     kFull64,
     kFull64,
     {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234 ", upperCaseAscii(kFull64), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234 ",
      upperCaseAscii(kFull64)}},
    {"EmptyEmployeeNumber", "", "Zed", "Z", {}},
    {"NullEmployeeNumber", std::nullopt, "Zoe", "Z", {}},
};

TEST_P(ImportRunOn, TextsReachTheAttendanceDatabaseByteForByte) {
    std::vector<fixtures::BioStarUser> users;
    for (std::size_t i = 0; i < std::size(kImportTexts); ++i) {
        const ImportTextCase& c = kImportTexts[i];
        // Each case gets its own number, 100 to 107, used as both user and department. It is the
        // key by which the rows are matched to their case later, and it keeps one case from
        // finding another's department already there.
        const auto department = 100 + static_cast<std::int64_t>(i);
        if (c.departmentName) {
            biostar->addDepartment(department, *c.departmentName);
        } else {
            // Written as plain SQL because addDepartment() is given a name, and this case needs a
            // department that exists with NULL as its name. Without the row the inner join would
            // drop the user.
            biostar->execute("INSERT INTO TB_USER_DEPT (nDepartmentIdn, sName) VALUES (" + std::to_string(department) +
                             ", NULL)");
        }
        fixtures::BioStarUser user{.userIdn = department,
                                   .userId = std::to_string(department),
                                   .name = c.userName,
                                   .departmentIdn = department};
        // Leaving the field out makes the number NULL, which is a different case from setting it
        // to an empty string.
        if (c.employeeNumber) user.customFields[1] = *c.employeeNumber;
        users.push_back(user);
    }
    biostar->addUsers(users);

    ASSERT_EQ(importRun().run(), common::RunOutcome::Completed) << (host.errors.empty() ? "" : host.errors[0]);
    // All eight rows are read and counted, including the two whose number is empty or NULL and
    // which insert nothing.
    EXPECT_EQ(run->counts().rows, static_cast<std::int64_t>(std::size(kImportTexts)));

    const HourwiseRows employees = rows("SELECT DEPARTMENT, EMP_NO, NAME FROM EMP");
    const HourwiseRows cards = rows("SELECT BUTTON_HLDR, BUTTON_NUMBER FROM BUTTON");
    const HourwiseRows departments = rows("SELECT CODE, DESCRIPTION FROM DEPARTMENTS WHERE CODE STARTING WITH '1'");
    // Finds a row by its first cell, so the three queries above put their key column first. The
    // pointer refers into the table passed in, which must outlive it. A null result means there is
    // no such row.
    auto find = [](const HourwiseRows& table, const std::string& key) -> const std::vector<std::string>* {
        for (const auto& row : table) {
            if (row[0] == key) return &row;
        }
        return nullptr;
    };
    for (std::size_t i = 0; i < std::size(kImportTexts); ++i) {
        const ImportTextCase& c = kImportTexts[i];
        SCOPED_TRACE(c.name);
        const std::string code = std::to_string(100 + i);
        const auto* employee = find(employees, code);
        const auto* department = find(departments, code);
        if (c.written.empty()) {
            EXPECT_EQ(employee, nullptr);
            EXPECT_EQ(department, nullptr);
            continue;
        }
        ASSERT_NE(employee, nullptr);
        EXPECT_EQ((*employee)[1], c.written[0]);
        EXPECT_EQ((*employee)[2], c.written[1]);
        // A card row carries no department, so it is found through its holder, the employee number
        // in capitals.
        const auto* card = find(cards, c.written[0]);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ((*card)[1], c.written[2]);
        ASSERT_NE(department, nullptr);
        EXPECT_EQ((*department)[1], c.written[3]);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ImportRunOn,
                         ::testing::Values(Backend{"SqliteVarchar", false, fixtures::TextColumns::Bounded},
                                           Backend{"SqliteText", false, fixtures::TextColumns::Unbounded},
                                           Backend{"MariaDbVarchar", true, fixtures::TextColumns::Bounded},
                                           Backend{"MariaDbText", true, fixtures::TextColumns::Unbounded}),
                         [](const auto& info) { return std::string(info.param.name); });

// The attendance database file is removed or cut short while the run writes into it. The
// engine writes on into its open file and its cache without a word, so only the file at
// the path tells: the run stops at the next commit instead of reporting rows that are gone.
struct FileMishapCase {
    const char* name;
    void (*mishap)(const std::string& path);
    const char* says;
};

void PrintTo(const FileMishapCase& row, std::ostream* out) { *out << row.name; }

class ImportRunFileMishapTest : public ImportRunTest, public ::testing::WithParamInterface<FileMishapCase> {};

TEST_P(ImportRunFileMishapTest, TheRunStopsAndSaysWhatHappened) {
    for (int i = 1; i <= 6; ++i) {
        biostar->addUser({.userIdn = i,
                          .userId = std::to_string(i),
                          .name = "u",
                          .departmentIdn = 3,
                          .customFields = {{1, std::to_string(i)}}});
    }
    host.onPump = [&](int pump) {
        // The third row has been counted by now but its employee is not yet inserted. That is why
        // the run ends with 3 rows and only 2 employees added, and the memo says row 3 of 6.
        if (pump == 3) GetParam().mishap(hourwisePath);
    };
    EXPECT_EQ(importRun("AUTO").run(), common::RunOutcome::AttendanceFailed);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find(GetParam().says), std::string::npos) << host.errors[0];
    EXPECT_NE(host.errors[0].find(hourwisePath), std::string::npos) << host.errors[0];
    EXPECT_EQ(run->counts().rows, 3);
    EXPECT_EQ(run->counts().employeesAdded, 2);
    // The run was started with AUTO, yet the window stays open after the failure, so the box and
    // the memo line about the row remain to be seen.
    EXPECT_EQ(host.windowCloses, 0);
    EXPECT_TRUE(host.informations.empty());
    ASSERT_GE(host.memo.size(), 2u);
    EXPECT_EQ(host.memo[1], "Stopped by an error at row 3 of 6");
}

INSTANTIATE_TEST_SUITE_P(
    Mishaps, ImportRunFileMishapTest,
    ::testing::Values(
        FileMishapCase{"Removed", [](const std::string& path) { std::filesystem::remove(path); }, "was removed"},
        FileMishapCase{"CutToNothing", [](const std::string& path) { std::filesystem::resize_file(path, 0); },
                       "was cut short"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BioStarUserQueryTest, LinesWithAndWithoutFilter) {
    // Two codes are filled in for all three calls below. The count passed to each, not the
    // contents of the table, decides how many are used: with 0 there is no WHERE line at all, with
    // 1 only '12', and with 2 both in table order.
    auto chosen = std::make_unique<DepartmentTable>();
    (*chosen)[0].code = "12";
    (*chosen)[1].code = "7";
    const std::vector<std::string> head{"SELECT U.nUserIdn, U.sUserName,U.nDepartmentIdn,D.sName,sFieldValue3",
                                        "FROM TB_USER U",
                                        "INNER JOIN TB_USER_DEPT D ON U.nDepartmentIdn = D.nDepartmentIdn",
                                        "INNER JOIN TB_USER_CUSTOMINFO C ON U.nUserIdn = C.nUserIdn"};
    EXPECT_EQ(bioStarUserQueryLines(*common::EmployeeColumn::named("sFieldValue3"), *chosen, 0), head);
    auto one = head;
    one.push_back("WHERE U.nDepartmentIdn IN ('12')");
    EXPECT_EQ(bioStarUserQueryLines(*common::EmployeeColumn::named("sFieldValue3"), *chosen, 1), one);
    auto two = head;
    two.push_back("WHERE U.nDepartmentIdn IN ('12','7')");
    EXPECT_EQ(bioStarUserQueryLines(*common::EmployeeColumn::named("sFieldValue3"), *chosen, 2), two);
}

struct ValueCase {
    const char* name;
    std::string employeeNumber;
    std::string card;
};

class CardNumberTest : public ::testing::TestWithParam<ValueCase> {};

// Eight is a minimum and not a fixed width: "123" gets five zeros, while eight or nine characters
// pass through unchanged.
TEST_P(CardNumberTest, PaddedToEight) { EXPECT_EQ(cardNumberFor(GetParam().employeeNumber), GetParam().card); }

INSTANTIATE_TEST_SUITE_P(Rows, CardNumberTest,
                         ::testing::Values(ValueCase{"Short", "123", "00000123"},
                                           ValueCase{"Nine", "123456789", "123456789"},
                                           ValueCase{"Eight", "12345678", "12345678"},
                                           ValueCase{"Letters", "AB12", "0000AB12"}, ValueCase{"One", "7", "00000007"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The text ends with '~' and '{', the latter being the character right after 'z', to catch a range
// check that goes one too far. The bytes above ASCII must stay, whatever a locale would make of
// them.
TEST(UpperCaseTest, OnlyAsciiLetters) { EXPECT_EQ(upperCaseAscii("ab12 z\xE9\xC3\xA9~{"), "AB12 Z\xE9\xC3\xA9~{"); }

}  // namespace
