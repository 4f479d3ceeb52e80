// program-bench: the export as users run it, `Clockferry AUTO` as a process of its own on the
// offscreen platform (what a scheduler starts), side by side with the database's own client
// running the same statement into a file: the sqlite3 shell on a SQLite BioStar, and the
// `mariadb` client (--batch --raw --quick) on a BioStar on the loopback MariaDB server
// (scripts/mariadb-server; left out when it does not answer). Each program's whole time is
// taken from its start to its exit and its peak memory from the kernel (wait4), so the
// window program's start, its event pumps and its end all count. A third column runs the
// statement through the same ODBC driver with unixODBC's own client (isql -b), which fetches
// row by row: what the driver costs before any program of ours runs. CPU seconds (user and
// system, all threads) are printed beside the whole times: on a busy machine they are the
// figures that other work does not stretch.
//
//   program-bench [--keep DIR] [--scale N] [--only sqlite|mariadb] [--sizes 1m,200k-text,3m]
//
// Three BioStars of 1,000 users: 1,000,000 events with VARCHAR(n) text columns, 200,000 with
// TEXT columns, 3,000,000 with VARCHAR(n). --scale divides every event count by N, for a
// quick look; --keep keeps the SQLite files in DIR and uses them again.
#include "bench/MeasuredChild.h"
#include "clockferry/run/EventQuery.h"
#include "common/BioStarConnectionString.h"
#include "platform/odbc/ConnectionString.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/BioStarSample.h"
#include "tests/fixtures/MariaDbBioStar.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::ChildFigures;
using bench::countLines;
using bench::runMeasured;

using Clock = std::chrono::steady_clock;

constexpr double kRatioGoal = 1.3;
constexpr double kPeakGoalMegabytes = 64;

struct Scenario {
    const char* key;
    const char* label;
    std::size_t events;
    fixtures::TextColumns columns;
};

const Scenario kScenarios[] = {
    {"1m", "1,000,000 events, VARCHAR(n)", 1000000, fixtures::TextColumns::Bounded},
    {"200k-text", "200,000 events, TEXT", 200000, fixtures::TextColumns::Unbounded},
    {"3m", "3,000,000 events, VARCHAR(n)", 3000000, fixtures::TextColumns::Bounded},
};

// The new-clockings statement an AUTO run sends with "Last ID" 0, its parameter written in.
std::string statementText() {
    std::string text;
    const clockferry::EventQuerySettings settings{"43,44,45,46,47,48,49,55,151", "1,2", common::EmployeeColumn()};
    for (const auto& line : clockferry::eventQueryLines(clockferry::ExportKind::NewClockings, settings)) {
        text += line + "\n";
    }
    const std::string parameter = ":LASTID";
    text.replace(text.find(parameter), parameter.size(), "0");
    return text;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct Result {
    std::string backend;
    const Scenario* scenario = nullptr;
    long long clientRows = 0, programLines = 0;
    ChildFigures client, isql, program;
};

// The statement through the same driver by unixODBC's isql, the connection named in an
// odbc.ini of the bench's own (a password never goes on a command line), into a file.
ChildFigures runIsql(const std::string& dir, const std::string& connectionString) {
    std::string dsn = "[bench]\n";
    // An odbc.ini value is taken as it stands: no braces around it.
    for (const auto& pair : platform::splitConnectionString(connectionString))
        dsn += pair.key + "=" + pair.value + "\n";
    writeText(dir + "odbc.ini", dsn);
    std::string oneLine = statementText();
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    writeText(dir + "isql.sql", oneLine + "\n");
    return runMeasured({"isql", "bench", "-b", "-d,", "-3"}, {"ODBCINI=" + dir + "odbc.ini"}, dir + "isql.sql",
                       dir + "isql-out.txt");
}

fixtures::BioStarSample sampleOf(std::size_t events) {
    fixtures::BioStarSample sample;
    sample.users = 1000;
    sample.events = events;
    sample.firstTime = fixtures::bioStarTime(2024, 1, 1, 6, 0, 0);
    sample.secondsBetweenEvents = 5;
    return sample;
}

// The real program in a folder of its own, with its settings, its registry folder holding the
// BioStar connection string, and an empty clock file; then its AUTO run.
ChildFigures runProgram(const std::string& dir, const std::string& connectionString, long long& lines) {
    const std::string program = dir + "program/";
    std::filesystem::create_directories(program);
    std::filesystem::copy_file(std::string(BIN_DIR) + "/Clockferry", program + "Clockferry",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string registry = dir + "hklm";
    std::filesystem::remove_all(registry);
    std::filesystem::create_directories(registry);
    setenv("HKLM_ROOT", registry.c_str(), 1);
    common::writeConnectionString(registry, connectionString);
    writeText(program + "Clockferry.INI", "[Readers]\r\n1=IN\r\n2=BOTH\r\n[Data File]\r\nLast ID=0\r\n");
    std::remove((program + "Clocks.dat").c_str());
    std::remove((program + "Clockferry.INI.history").c_str());
    const ChildFigures figures =
        runMeasured({program + "Clockferry", "AUTO"},
                    {"HKLM_ROOT=" + registry, "QT_QPA_PLATFORM=offscreen", "DISPLAY=", "WAYLAND_DISPLAY="}, "",
                    dir + "program-output.txt");
    lines = countLines(program + "Clocks.dat");
    return figures;
}

bool measureSqlite(const Scenario& scenario, std::size_t events, const std::string& dir, bool reuse, Result& result) {
    const std::string database = dir + "BioStar-" + scenario.key + ".db";
    if (!(reuse && access(database.c_str(), F_OK) == 0)) {
        std::printf("SQLite, %s: building %s ...", scenario.label, database.c_str());
        std::fflush(stdout);
        const auto start = Clock::now();
        fixtures::BioStarFixture db(database, scenario.columns);
        fixtures::addSample(db, sampleOf(events));
        std::printf(" %.1f s\n", std::chrono::duration<double>(Clock::now() - start).count());
    }
    writeText(dir + "shell.sql", ".output " + dir + "client-out.txt\n" + statementText() + ";\n");
    result.backend = "SQLite";
    result.scenario = &scenario;
    result.client = runMeasured({"sqlite3", "-batch", database}, {}, dir + "shell.sql", "");
    result.clientRows = countLines(dir + "client-out.txt");
    result.isql = runIsql(dir, fixtures::bioStarConnectionString(database));
    result.program = runProgram(dir, fixtures::bioStarConnectionString(database), result.programLines);
    return result.client.ok && result.program.ok;
}

bool measureMariaDb(const Scenario& scenario, std::size_t events, const std::string& dir, Result& result) {
    std::printf("MariaDB, %s: building ...", scenario.label);
    std::fflush(stdout);
    const auto start = Clock::now();
    fixtures::MariaDbBioStar db(scenario.columns);
    fixtures::addSample(db, sampleOf(events));
    std::printf(" %.1f s\n", std::chrono::duration<double>(Clock::now() - start).count());
    result.backend = "MariaDB";
    result.scenario = &scenario;
    // The password goes to the client through its environment, never its command line.
    result.client = runMeasured({"mariadb", "--batch", "--raw", "--quick", "-h", fixtures::kMariaDbHost, "-P",
                                 std::to_string(fixtures::kMariaDbPort), "-u", fixtures::kMariaDbUser,
                                 "--default-character-set=latin1", db.database(), "-e", statementText()},
                                {std::string("MYSQL_PWD=") + fixtures::kMariaDbPassword}, "", dir + "client-out.txt");
    // The client's first line names the columns.
    result.clientRows = std::max(0LL, countLines(dir + "client-out.txt") - 1);
    result.isql = runIsql(dir, db.connectionString());
    result.program = runProgram(dir, db.connectionString(), result.programLines);
    return result.client.ok && result.program.ok;
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    return parts;
}

int usage() {
    std::fprintf(stderr,
                 "usage: program-bench [--keep DIR] [--scale N] [--only sqlite|mariadb] [--sizes 1m,200k-text,3m]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir, only;
    std::size_t scale = 1;
    std::vector<std::string> sizes{"1m", "200k-text", "3m"};
    if (argc % 2 == 0) return usage();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--keep")
            dir = argv[i + 1];
        else if (option == "--scale")
            scale = std::max<std::size_t>(1, std::strtoull(argv[i + 1], nullptr, 10));
        else if (option == "--only")
            only = argv[i + 1];
        else if (option == "--sizes")
            sizes = split(argv[i + 1]);
        else
            return usage();
    }
    const bool temporary = dir.empty();
    if (temporary) {
        char pattern[] = "/tmp/program-bench-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        dir = pattern;
    }
    if (dir.back() != '/') dir += '/';
    const bool mariaDb = only != "sqlite" && !fixtures::mariaDbUnavailable();
    if (only != "sqlite" && !mariaDb) std::printf("MariaDB left out: %s\n", fixtures::mariaDbUnavailable()->c_str());

    std::vector<Result> results;
    bool allRan = true;
    for (const Scenario& scenario : kScenarios) {
        if (std::find(sizes.begin(), sizes.end(), scenario.key) == sizes.end()) continue;
        const std::size_t events = scenario.events / scale;
        if (only != "mariadb") {
            Result result;
            allRan = measureSqlite(scenario, events, dir, !temporary, result) && allRan;
            results.push_back(result);
            if (temporary) std::remove((dir + "BioStar-" + scenario.key + ".db").c_str());
        }
        if (mariaDb) {
            Result result;
            allRan = measureMariaDb(scenario, events, dir, result) && allRan;
            results.push_back(result);
        }
    }

    std::printf(
        "\n`Clockferry AUTO` (offscreen, whole process) against the database's own client running the same\n"
        "statement into a file (sqlite3 -batch; mariadb --batch --raw --quick). Peak: resident memory.\n\n");
    std::printf("%-8s %-30s %8s %17s %17s %17s %6s %6s %7s %7s\n", "", "", "rows", "client s (cpu)", "isql s (cpu)",
                "program s (cpu)", "ratio", "/isql", "cl. MB", "pr. MB");
    bool goalsMet = allRan;
    for (const Result& r : results) {
        const double ratio = r.program.wallSeconds / std::max(r.client.wallSeconds, 1e-6);
        const double overIsql = r.program.wallSeconds / std::max(r.isql.wallSeconds, 1e-6);
        const double peak = r.program.peakKilobytes / 1024.0;
        goalsMet = goalsMet && r.program.ok && ratio <= kRatioGoal && peak <= kPeakGoalMegabytes;
        const auto seconds = [](const ChildFigures& f) {
            char text[32];
            std::snprintf(text, sizeof text, "%7.2f (%6.2f)", f.wallSeconds, f.cpuSeconds);
            return std::string(text);
        };
        std::printf("%-8s %-30s %8lld %17s %17s %17s %6.2f %6.2f %7.1f %7.1f%s%s\n", r.backend.c_str(),
                    r.scenario->label, r.clientRows, seconds(r.client).c_str(), seconds(r.isql).c_str(),
                    seconds(r.program).c_str(), ratio, overIsql, r.client.peakKilobytes / 1024.0, peak,
                    r.program.ok && r.client.ok && r.isql.ok ? "" : "  (a run failed)",
                    r.programLines == r.clientRows ? "" : "  (line count differs from the client's rows)");
    }
    std::printf("\nGoals: ratio at most %.2f, program peak at most %.0f MB at every size: %s\n", kRatioGoal,
                kPeakGoalMegabytes, goalsMet ? "met" : "NOT met");
    if (scale != 1) std::printf("(event counts divided by %zu)\n", scale);
    if (temporary) std::filesystem::remove_all(dir);
    return allRan ? 0 : 1;
}
