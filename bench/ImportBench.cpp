// import-bench: the staff import of 10,000 BioStar users (three inserts each, each in its
// own transaction) from a SQLite BioStar through ODBC into an embedded Firebird database,
// next to Firebird's own isql-fb running the same 30,000 inserts with a commit after each
// into a second, identical database. Both include their repeated-key refusals (one
// department per five users is new), as the run makes them.
//
//   import-bench [--users N] [--keep DIR]
#include "platform/odbc/OdbcConnection.h"
#include "rostermill/run/ImportRun.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/BioStarSample.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

class QuietHost : public rostermill::ImportHost {
public:
    std::string lastError;
    void showError(const std::string& text) override { lastError = text; }
    void setRecordsLabel(const std::string&) override {}
    void setProgressMaximum(std::int64_t) override {}
    void setProgressPosition(std::int64_t) override {}
    void addMemoLine(const std::string&) override {}
    void setStartEnabled(bool) override {}
    void showCloseButton() override {}
    void restoreCursor() override {}
    void processEvents() override {}
    void beep() override {}
    void sleepMilliseconds(int) override {}
    void showInformation(const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
    void closeMainWindow() override {}
};

const char* kDepartments[] = {"PRODUCTION", "WAREHOUSE", "OFFICE", "MAINTENANCE", "SECURITY"};

// The inserts the run makes for the sample's users, as an isql script.
std::string isqlScript(std::size_t users) {
    std::string script;
    script.reserve(users * 600);
    for (std::size_t i = 1; i <= users; ++i) {
        const std::string number = std::to_string(10000 + i);
        const std::string card = std::string(8 - std::min<std::size_t>(8, number.size()), '0') + number;
        const std::string department = std::to_string(i % 5 + 1);
        script +=
            "INSERT INTO EMP (EMP_NO,NAME,SURNAME,OCCUPATION,COST_CENTRE,GRADE,WORKPATTERN,DISCHARGED,"
            "EMPLOYMENT_DATE,DISCHARGE_DATE,DEPARTMENT,COMPANY,HOLIDAYCALENDAR,ISACTIVE) VALUES ('" +
            number + "','USER " + std::to_string(i) + "','','01','01','01','01','N','2026-01-02','2050-12-31','" +
            department + "','01','01','');\nCOMMIT;\n";
        script += "INSERT INTO BUTTON (BUTTON_NUMBER,BUTTON_HLDR,EXPIRY_DATE) VALUES ('" + card + "','" + number +
                  "','2050-12-31');\nCOMMIT;\n";
        script += "INSERT INTO DEPARTMENTS (CODE,DESCRIPTION) VALUES ('" + department + "','" + kDepartments[i % 5] +
                  "');\nCOMMIT;\n";
    }
    return script;
}

double runIsql(const std::string& scriptPath, const std::string& databasePath) {
    const auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // Refused repeats print an error each; only the time counts here.
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execlp("isql-fb", "isql-fb", "-q", "-i", scriptPath.c_str(), databasePath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        std::fprintf(stderr, "isql-fb did not run\n");
        std::exit(1);
    }
    return seconds;
}

std::string count(const std::string& path, const char* table) {
    return fixtures::readHourwiseRows(path, std::string("SELECT COUNT(*) FROM ") + table).at(0).at(0);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t users = 10000;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--users") == 0) users = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
    }
    std::string dir = keep;
    if (dir.empty()) {
        char pattern[] = "/tmp/import-bench-XXXXXX";
        dir = mkdtemp(pattern);
    }
    std::filesystem::create_directories(dir);
    dir += "/";

    fixtures::BioStarFixture biostar(dir + "BioStar.db");
    fixtures::addSample(biostar, {.users = users, .events = 0});
    fixtures::createHourwiseDatabase(dir + "RUN.FDB");
    fixtures::createHourwiseDatabase(dir + "ISQL.FDB");
    const std::string program = dir + "program/";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(dir + "hklm");
    testing_support::writeHourwiseStore(program, dir + "hklm/", {.path = dir, .name = "RUN.FDB"});

    platform::OdbcConnection bioStarConnection(biostar.connectionString());
    rostermill::HourwiseDatabase attendanceDatabase;
    QuietHost host;
    auto state = std::make_unique<rostermill::RostermillState>();
    rostermill::ImportRun run(
        common::ProgramEnvironment{program, program + "Rostermill.INI", dir + "hklm/", {"AUTO"}},
        [] { return std::chrono::year{2026} / 1 / 2; }, *state, bioStarConnection, attendanceDatabase, host);
    const auto start = Clock::now();
    const auto outcome = run.run();
    const double runSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (outcome != common::RunOutcome::Completed) {
        std::fprintf(stderr, "the import did not complete: %s\n", host.lastError.c_str());
        return 1;
    }

    const std::string scriptPath = dir + "inserts.sql";
    std::ofstream(scriptPath) << isqlScript(users);
    const double isqlSeconds = runIsql(scriptPath, dir + "ISQL.FDB");

    std::printf("users                      %zu (%zu inserts, each in its own transaction)\n", users, users * 3);
    std::printf(
        "import run                 %.2f s  %.0f users/s  (%lld rows, %lld rows there already)\n", runSeconds,
        users / runSeconds, static_cast<long long>(run.counts().rows),
        static_cast<long long>(run.counts().employeesThere + run.counts().cardsThere + run.counts().departmentsThere));
    std::printf("isql-fb, commit after each %.2f s  %.0f users/s\n", isqlSeconds, users / isqlSeconds);
    std::printf("ratio run / isql-fb        %.2f  (goal: at most 1.20)\n", runSeconds / isqlSeconds);
    std::printf("rows EMP/BUTTON/DEPARTMENTS  run %s/%s/%s  isql-fb %s/%s/%s\n", count(dir + "RUN.FDB", "EMP").c_str(),
                count(dir + "RUN.FDB", "BUTTON").c_str(), count(dir + "RUN.FDB", "DEPARTMENTS").c_str(),
                count(dir + "ISQL.FDB", "EMP").c_str(), count(dir + "ISQL.FDB", "BUTTON").c_str(),
                count(dir + "ISQL.FDB", "DEPARTMENTS").c_str());
    if (keep.empty()) std::filesystem::remove_all(dir);
    return 0;
}
