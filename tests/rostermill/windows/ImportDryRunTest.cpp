// `rostermill import --dry-run` on a deployment of its own: it counts what the import would
// do, in the import's terms, and the import that follows it reports the same counts; it
// refuses where the import refuses, with the import's status; it writes nothing.
//
// "Nothing written" is checked on the data, not on the database file's bytes: any attach may
// update the file's header page (the attachment and transaction numbers). The rows of every
// table the import writes are compared, with the settings file and the program folder byte
// for byte.
#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/rostermill/windows/RostermillDeployment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using rostermill_test::RostermillDeployment;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The exit code and both texts are filled in even for a command that had to be killed, so
// `finished` has to be looked at before the other three mean anything. The tests assert it first
// on each dry run.
struct CommandEnd {
    bool finished = false;
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

CommandEnd runRostermill(const RostermillDeployment& deployment, const QStringList& arguments) {
    QProcess process;
    // Emptying both display variables makes the command run without a display, as it would from a
    // scheduler.
    deployment.start(process, arguments, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "rostermill");
    CommandEnd end;
    end.finished = process.waitForFinished(60000);
    if (!end.finished) {
        // A command that hangs is killed and then waited for again, so that the process has ended
        // and its last output has arrived before the reads below.
        process.kill();
        process.waitForFinished(10000);
    }
    end.exitCode = process.exitCode();
    end.standardOutput = process.readAllStandardOutput().toStdString();
    end.standardError = process.readAllStandardError().toStdString();
    return end;
}

// Every row of the tables the import writes to, in key order.
fixtures::HourwiseRows attendanceData(const RostermillDeployment& deployment) {
    fixtures::HourwiseRows rows;
    // The ORDER BY clauses matter: SQL promises no row order without them, and two readings of
    // unchanged tables could then compare as different.
    for (const char* sql : {"SELECT * FROM EMP ORDER BY EMP_NO", "SELECT * FROM BUTTON ORDER BY BUTTON_NUMBER",
                            "SELECT * FROM DEPARTMENTS ORDER BY CODE"}) {
        // The query itself goes in as a row ahead of its results. It marks where each table
        // begins, so a row gone from one table cannot be balanced by an equal one in the next, and
        // a failure shows which table it is in.
        rows.push_back({sql});
        for (auto& row : fixtures::readHourwiseRows(deployment.databasePath(), sql)) rows.push_back(std::move(row));
    }
    return rows;
}

// The program folder: every name, and the bytes of every file but the programs themselves.
std::map<std::string, std::string> programFolder(const RostermillDeployment& deployment) {
    // A directory iterator gives entries in no set order; the map sorts them by relative name, so
    // two snapshots can be compared directly.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(deployment.folder())) {
        const std::string name = entry.path().lexically_relative(deployment.folder()).string();
        // The two programs and the directories are entered with empty content. One of them
        // appearing or vanishing still shows, since the names are compared too.
        const bool program = name == "Rostermill" || name == "rostermill";
        files[name] = entry.is_regular_file() && !program ? testing_support::readFile(entry.path().string()) : "";
    }
    return files;
}

// The summary lines of a run's standard output, from "Rows read : " on.
std::vector<std::string> summaryOf(const std::string& output) {
    std::vector<std::string> lines;
    // Output without the marker gives an empty list, not a failure. Two such lists would compare
    // equal, so the caller has to check that at least one of them has lines.
    const std::size_t start = output.find("Rows read : ");
    if (start == std::string::npos) return lines;
    std::size_t from = start;
    while (from < output.size()) {
        const std::size_t end = output.find('\n', from);
        // The last line may lack its newline: `end` is then npos, the rest of the text is taken,
        // and the loop stops after storing it.
        const std::string line = output.substr(from, end == std::string::npos ? std::string::npos : end - from);
        // The summary ends at a blank line or at the first line about a single user. Those lines
        // stay out of the comparison because the two runs word a refusal differently: the dry run
        // says "longer than the column takes", the import passes on the database's "string right
        // truncation".
        if (line.empty() || line.rfind("BioStar user ", 0) == 0) break;
        lines.push_back(line);
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return lines;
}

// A dry run's lines in the import's words.
std::vector<std::string> inTheImportsWords(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        // Only the wording is exchanged and the numbers stay as they are, so " that would be added
        // : 2" becomes " added : 2" and a differing count still fails the comparison. The colon in
        // the first pair ties the match to the summary's layout.
        for (const auto& [dry, done] : std::vector<std::pair<std::string, std::string>>{
                 {" that would be added :", " added :"}, {"Values that would be refused", "Values refused"}}) {
            if (const std::size_t at = line.find(dry); at != std::string::npos) line.replace(at, dry.size(), done);
        }
    }
    return lines;
}

// The employee number travels in custom field 2, and department 3 is Sales. An empty number makes
// a user who counts as having none. The cases number their users from 4 up, clear of those the
// deployment brings along.
void addSalesUser(RostermillDeployment& d, int user, const std::string& employeeNumber) {
    d.bioStar().addUser({.userIdn = user,
                         .userId = std::to_string(user),
                         .name = "staff " + std::to_string(user),
                         .departmentIdn = 3,
                         .customFields = {{2, employeeNumber}}});
}

// `arrange` may be null, which leaves the deployment as it was made. `exitCode` is expected of
// both the dry run and the import after it, while the texts in `inRunLine` are looked for only in
// the dry run's standard error.
struct CountCase {
    const char* name;
    std::function<void(RostermillDeployment&)> arrange;
    int exitCode;
    std::vector<std::string> inRunLine;
};
// googletest calls this to describe the parameter in its messages; without it the struct would be
// printed as raw bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ImportDryRun : public ::testing::TestWithParam<CountCase> {};

// The deployment's settings lack the answer timeout that the import writes back at its start:
// the dry run must not write it.
TEST_P(ImportDryRun, CountsWhatTheImportThenDoesAndWritesNothing) {
    const CountCase& c = GetParam();
    RostermillDeployment deployment;
    if (c.arrange) c.arrange(deployment);
    // Both snapshots come after `arrange`, which may itself write: AfterARealImport runs a whole
    // import there, and its rows belong to the starting state.
    const auto dataBefore = attendanceData(deployment);
    const auto folderBefore = programFolder(deployment);

    const CommandEnd dry = runRostermill(deployment, {"import", "--dry-run"});
    ASSERT_TRUE(dry.finished);
    EXPECT_EQ(dry.exitCode, c.exitCode) << dry.standardError;
    EXPECT_TRUE(contains(dry.standardError, "Rostermill: Rostermill dry run: rows read ")) << dry.standardError;
    for (const auto& text : c.inRunLine) EXPECT_TRUE(contains(dry.standardError, text)) << dry.standardError;
    EXPECT_TRUE(contains(dry.standardOutput, "Dry run: nothing was written\n")) << dry.standardOutput;
    // These comparisons must stay ahead of the real import below, which does write to the tables.
    EXPECT_EQ(attendanceData(deployment), dataBefore) << "the dry run changed the attendance database";
    EXPECT_EQ(programFolder(deployment), folderBefore) << "the dry run wrote into the program folder";

    const CommandEnd imported = runRostermill(deployment, {"import"});
    ASSERT_TRUE(imported.finished);
    EXPECT_EQ(imported.exitCode, c.exitCode) << imported.standardError;
    const auto foreseen = summaryOf(dry.standardOutput);
    // Without this check, a dry run and an import that both printed no summary would count as
    // agreeing.
    ASSERT_FALSE(foreseen.empty()) << dry.standardOutput;
    EXPECT_EQ(inTheImportsWords(foreseen), summaryOf(imported.standardOutput)) << dry.standardOutput;
}

// Round brackets are needed here: with braces the string would hold just two characters, the one
// with code 40 and a '7'.
const std::string kTooLong(40, '7');

const CountCase kCountCases[] = {
    {"FreshDatabase",
     nullptr,
     0,
     {"rows read 2; employees 1 would be added (0 already there); cards 1 would be added (0 already there); "
      "departments 1 would be added (0 already there); users without an employee number 1; ",
      "; nothing written (exit status 0)"}},
    {"AfterARealImport",
     [](RostermillDeployment& d) { ASSERT_EQ(runRostermill(d, {"import"}).exitCode, 0); },
     0,
     {"rows read 2; employees 0 would be added (1 already there); cards 0 would be added (1 already there); "
      "departments 0 would be added (1 already there); "}},
    // Users 4 and 5 share Ann's employee number; user 6's number differs from it only by a
    // leading zero, and so gets the card number Ann's gets.
    {"UsersSharingAnEmployeeNumberOrACard",
     [](RostermillDeployment& d) {
         // Four of the five rows have an employee number: Ann's and these three. "123" and "0123"
         // are two employees, so 2 are added and 2 already there; all four lead to one card, so 1
         // is added and 3 are already there. "Already there" thus includes what an earlier row of
         // the same run would add.
         addSalesUser(d, 4, "123");
         addSalesUser(d, 5, "123");
         addSalesUser(d, 6, "0123");
     },
     0,
     {"rows read 5; employees 2 would be added (2 already there); cards 1 would be added (3 already there); "
      "departments 1 would be added (3 already there); users without an employee number 1; "}},
    {"UsersWithoutAnEmployeeNumber",
     [](RostermillDeployment& d) {
         // Two ways of having no number: field 2 present but empty, and a value in field 1 only.
         // With the deployment's own such user that makes 3 of the 4 rows.
         addSalesUser(d, 4, "");
         d.bioStar().addUser(
             {.userIdn = 5, .userId = "5", .name = "other", .departmentIdn = 3, .customFields = {{1, "55"}}});
     },
     0,
     {"rows read 4; employees 1 would be added (0 already there); ", "users without an employee number 3; "}},
    {"NoDepartmentChosen",
     [](RostermillDeployment& d) {
         // An empty choice means all departments, not none: the rows read go up from 2 to 3, and a
         // second department is added.
         platform::IniFile(d.settingsPath()).writeString("Departments", "Department names", "");
     },
     0,
     {"rows read 3; employees 2 would be added (0 already there); cards 2 would be added (0 already there); "
      "departments 2 would be added (0 already there); users without an employee number 1; "}},
    {"AValueTooLongForItsColumn",
     [](RostermillDeployment& d) {
         // User 17 is refused twice, once for the employee and once for the card, which gives the
         // 2 values. The other two users with a number, one of them user 18, give the 2 employees
         // and 2 cards. The departments still count all three: 1 added, 2 already there.
         addSalesUser(d, 17, kTooLong);
         addSalesUser(d, 18, "E18");
     },
     7,
     {"rows read 4; employees 2 would be added (0 already there); cards 2 would be added (0 already there); "
      "departments 1 would be added (2 already there); users without an employee number 1; values 2 would be "
      "refused (BioStar user 17: EMP.EMP_NO refused: longer than the column takes | BioStar user 17: "
      "BUTTON.BUTTON_NUMBER,BUTTON_HLDR refused: longer than the column takes); ",
      "; nothing written; the import would leave out the rows whose values would be refused (exit status 7)"}},
};

// The case names become part of the test names, so they must be unique within the suite and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Counts, ImportDryRun, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Here `arrange` is called without a check and must be set. The first text in `inStandardError` is
// also looked for in the import's output, so it has to be one that both commands print; the later
// ones are checked on the dry run alone.
struct RefusalCase {
    const char* name;
    std::function<void(RostermillDeployment&)> arrange;
    int exitCode;
    std::vector<std::string> inStandardError;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ImportDryRunRefused : public ::testing::TestWithParam<RefusalCase> {};

// Refused, or ended early, where the import would be, with the import's own text and status;
// the import run afterwards on the same deployment agrees.
TEST_P(ImportDryRunRefused, EndsAsTheImportWouldAndWritesNothing) {
    const RefusalCase& c = GetParam();
    RostermillDeployment deployment;
    c.arrange(deployment);
    // Only the folder is compared in this test: one of the cases removes the database file, which
    // leaves no rows to read.
    const auto folderBefore = programFolder(deployment);

    const CommandEnd dry = runRostermill(deployment, {"import", "--dry-run"});
    ASSERT_TRUE(dry.finished);
    EXPECT_EQ(dry.exitCode, c.exitCode) << dry.standardError;
    for (const auto& text : c.inStandardError) EXPECT_TRUE(contains(dry.standardError, text)) << dry.standardError;
    // The run line is written even for a refused run, and its 0 rows show that the run ended
    // before any user was counted.
    EXPECT_TRUE(contains(dry.standardError, "Rostermill: Rostermill dry run: rows read 0; ")) << dry.standardError;
    EXPECT_EQ(programFolder(deployment), folderBefore) << "the dry run wrote into the program folder";

    const CommandEnd imported = runRostermill(deployment, {"import"});
    EXPECT_EQ(imported.exitCode, c.exitCode) << imported.standardError;
    EXPECT_TRUE(contains(imported.standardError, c.inStandardError.front())) << imported.standardError;
}

const RefusalCase kRefusalCases[] = {
    {"EmployeeNumberFieldNotOneOfTheTwenty",
     [](RostermillDeployment& d) {
         // One past the last accepted name, so this tests the upper edge of the range.
         platform::IniFile(d.settingsPath()).writeString("System", "Employee Number Field Name", "sFieldValue21");
     },
     2,
     {"Rostermill: Error: The employee number field \"sFieldValue21\" is not one of sFieldValue1 to sFieldValue20. "
      "Nothing was imported.",
      "refused: a setting cannot be used (exit status 2)"}},
    {"DepartmentCodeNotANumber",
     [](RostermillDeployment& d) {
         // The text starts with a valid code. Reading just the leading digits would give 3 and
         // carry on; the whole entry up to the comma has to be a number.
         platform::IniFile(d.settingsPath()).writeString("Departments", "Department names", "3 OR 1=1,Sales,");
     },
     2,
     {"Rostermill: Error: The department code \"3 OR 1=1\" is not a whole number", "(exit status 2)"}},
    {"NoConnectionString",
     [](RostermillDeployment& d) { std::filesystem::remove_all(d.registryRoot()); },
     2,
     {"Rostermill: Error: no BioStar connection string is stored (", "(exit status 2)"}},
    {"BioStarUnreachable",
     [](RostermillDeployment& d) {
         // A connection string is stored this time, so the settings pass and the failure comes
         // from opening the database: status 3, where a missing string gives 2.
         common::writeConnectionString(d.registryRoot(), "DRIVER={No Such Driver};DATABASE=x");
     },
     3,
     {"Rostermill: Error: Error opening database [", "ended early: BioStar cannot be opened (exit status 3)"}},
    {"AttendanceDatabaseMissing",
     [](RostermillDeployment& d) { std::filesystem::remove(d.databasePath()); },
     4,
     {"Rostermill: Error: Error opening database [",
      "ended early: the attendance database cannot be opened (exit status 4)"}},
};

INSTANTIATE_TEST_SUITE_P(Refusals, ImportDryRunRefused, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
