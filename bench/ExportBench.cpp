// export-bench: date-range exports of every event of a SQLite BioStar through ODBC into a
// clock file, side by side with the sqlite3 shell running the same statement into a file.
// Three BioStars: 1,000,000 events with VARCHAR(n) text columns, 200,000 events with TEXT
// columns, and 3,000,000 events with VARCHAR(n) text columns, all of 1,000 users. Each run
// is a process of its own, so that each peak memory figure is that whole program's.
//
//   export-bench [--keep DIR] [--repeat N] [--scale N]
//
// With --keep, the files stay in DIR, and BioStar databases already there are used again.
// --repeat runs each contender N times, interleaved, and shows the fastest run of each;
// --scale divides every event count by N, for a quick look.
#include "bench/MeasuredChild.h"
#include "clockferry/run/EventQuery.h"
#include "clockferry/run/ExportRun.h"
#include "platform/odbc/OdbcConnection.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/BioStarSample.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::ChildFigures;
using bench::countLines;
using bench::runMeasured;

using Clock = std::chrono::steady_clock;

// Both contenders use this range: exportChild passes the two dates to the run, and measure writes
// them into shell.sql as the shell's parameters. The largest sample, 3,000,000 events 5 seconds
// apart from 1 January 2024, spans 15,000,000 seconds, about 174 days, so it ends well before kTo.
const clockferry::CalendarDate kFrom{2024, 1, 1};
const clockferry::CalendarDate kTo{2030, 1, 1};  // far enough to take in every event

// The goals decide only the "met" or "NOT met" line that main prints; a missed goal leaves the
// exit status at 0.
constexpr double kRatioGoal = 1.3;
constexpr double kPeakGoalMegabytes = 64;

// file is a bare name that measure appends to the working folder. With --keep, a database is
// recognised by that name alone.
struct Scenario {
    const char* label;
    const char* file;
    std::size_t events;
    fixtures::TextColumns columns;
};

const Scenario kScenarios[] = {
    {"1,000,000 events, VARCHAR(n) text", "BioStar-1m-varchar.db", 1000000, fixtures::TextColumns::Bounded},
    {"200,000 events, TEXT columns", "BioStar-200k-text.db", 200000, fixtures::TextColumns::Unbounded},
    {"3,000,000 events, VARCHAR(n) text", "BioStar-3m-varchar.db", 3000000, fixtures::TextColumns::Bounded},
};

// Joins the query's lines with line ends and adds no semicolon; measure appends it when it writes
// shell.sql. The "1,2" here matches the two readers that measure puts into Clockferry.INI, so a
// change to one needs the other, or the two row counts may part.
std::string statementText() {
    std::string text;
    const clockferry::EventQuerySettings settings{"43,44,45,46,47,48,49,55,151", "1,2", common::EmployeeColumn()};
    for (const auto& line : clockferry::eventQueryLines(clockferry::ExportKind::DateRange, settings)) {
        text += line + "\n";
    }
    return text;
}

// The shell's :FromDate and :ToDate are bound as plain numbers, so each date goes through the
// program's own conversion to BioStar time.
std::int32_t bioStarDay(const clockferry::CalendarDate& date) {
    return clockferry::dateTimeToBioStarTime(clockferry::dateToDateTime(date));
}

// Replaces what the file held, so figures from an earlier round do not stay behind.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- the export, in a child process ----------------------------------------------------

class SilentHost : public clockferry::ExportHost {
public:
    void showError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    // Keeps only the latest label; after the run, exportChild takes the row count from it.
    void setRecordsLabel(const std::string& text) override { label = text; }
    void setProgressMaximum(std::int64_t) override {}
    void setProgressPosition(std::int64_t) override {}
    void setStartEnabled(bool) override {}
    void showCloseButton() override {}
    void processEvents() override {}
    void showInformation(const std::string&) override {}
    // Nobody is there to answer, so a question gets "no" at once and the run cannot stall on it.
    bool askYesNo(const std::string&) override { return false; }
    void runReaderSetup() override {}
    void closeMainWindow() override {}
    void startCountdown(std::int64_t) override {}
    std::string label;
};

// Exports every event of the database into DIR/Clocks.dat; writes "rows seconds" (the run's
// own time) to DIR/result-export.txt.
int exportChild(const std::string& dir, const std::string& database) {
    platform::OdbcConnection connection(fixtures::bioStarConnectionString(database));
    clockferry::ClockferryState state;
    SilentHost host;
    clockferry::ExportRun run(common::ProgramEnvironment{dir, dir + "Clockferry.INI", dir, {"QUIET"}}, state,
                              connection, host);
    // The clock starts after the connection and run objects are constructed, so process start-up
    // is outside this figure, while the shell's time covers its whole process.
    const auto start = Clock::now();
    try {
        if (run.run({clockferry::ExportKind::DateRange, kFrom, kTo}) != common::RunOutcome::Completed) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export failed: %s\n", e.what());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Skips the equals sign and the one character after it: a label ending in "= 1000" gives
    // "1000". The label's wording therefore has to keep that shape.
    const std::string rows = host.label.substr(host.label.find('=') + 2);
    writeText(dir + "result-export.txt", rows + " " + std::to_string(seconds) + "\n");
    return 0;
}

// ---- the parent ------------------------------------------------------------------------

struct Result {
    // Points into kScenarios, which lasts as long as the program, so copies of a Result stay
    // valid.
    const Scenario* scenario = nullptr;
    std::size_t events = 0;
    long long shellRows = 0, exportRows = 0;
    // Seconds and row counts come from the fastest round of each contender, which may be different
    // rounds; the peaks below are the highest of the rounds.
    double shellSeconds = 0, exportSeconds = 0;
    long shellPeak = 0, exportPeak = 0;
};

// Prepares the database and the input files once, then runs the shell and the export in turn for
// each round. Returns false at the first failed run, and main then stops with status 1.
bool measure(const Scenario& scenario, std::size_t events, const std::string& dir, const std::string& self, int repeat,
             bool reuse, Result& result) {
    const std::string database = dir + scenario.file;
    if (reuse && access(database.c_str(), F_OK) == 0) {
        std::printf("%s: using %s\n", scenario.label, database.c_str());
    } else {
        std::printf("%s: building %s ...", scenario.label, database.c_str());
        std::fflush(stdout);
        const auto start = Clock::now();
        fixtures::BioStarSample sample;
        sample.users = 1000;
        sample.events = events;
        sample.firstTime = fixtures::bioStarTime(2024, 1, 1, 6, 0, 0);
        sample.secondsBetweenEvents = 5;
        // The fixture lives only inside this block, so it is gone before either contender opens
        // the database.
        fixtures::BioStarFixture db(database, scenario.columns);
        fixtures::addSample(db, sample);
        std::printf(" %.1f s\n", std::chrono::duration<double>(Clock::now() - start).count());
    }
    writeText(dir + "Clockferry.INI", "[Readers]\r\n1=IN\r\n2=BOTH\r\n[Output File]\r\nPath=" + dir + "Clocks.dat\r\n");
    // The order matters: the parameters and the output file have to be set before the statement
    // runs, and the shell runs it only on reaching the semicolon.
    writeText(dir + "shell.sql", ".parameter set :FromDate " + std::to_string(bioStarDay(kFrom)) +
                                     "\n.parameter set :ToDate " + std::to_string(bioStarDay(kTo)) + "\n.output " +
                                     dir + "shell-out.txt\n" + statementText() + ";\n");

    result.scenario = &scenario;
    result.events = events;
    for (int round = 0; round < repeat; ++round) {
        std::remove((dir + "Clocks.dat").c_str());
        const ChildFigures shell = runMeasured({"sqlite3", "-batch", database}, {}, dir + "shell.sql");
        // Starts this same program again with three arguments, the form main tests for before it
        // reads options.
        const ChildFigures exported = runMeasured({self, "--child", dir, database});
        if (!shell.ok || !exported.ok) {
            std::fprintf(stderr, "a run failed (shell %d, export %d)\n", shell.ok, exported.ok);
            return false;
        }
        // The first round is always taken, since the initial 0 seconds would beat any real time.
        // With rounds of 2.1, 1.9 and 2.0 s, the second one's time and row count remain.
        if (round == 0 || shell.wallSeconds < result.shellSeconds) {
            result.shellSeconds = shell.wallSeconds;
            result.shellRows = countLines(dir + "shell-out.txt");
        }
        result.shellPeak = std::max(result.shellPeak, shell.peakKilobytes);
        long long rows = 0;
        double seconds = 0;
        // The child writes this file just before returning 0, so once the check above has passed,
        // the figures belong to this round.
        std::istringstream(readText(dir + "result-export.txt")) >> rows >> seconds;
        if (round == 0 || seconds < result.exportSeconds) {
            result.exportSeconds = seconds;
            result.exportRows = rows;
        }
        result.exportPeak = std::max(result.exportPeak, exported.peakKilobytes);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return exportChild(argv[2], argv[3]);

    std::string dir;
    int repeat = 1;
    std::size_t scale = 1;
    // Options are read in pairs. A last argument without a partner is left unread here and caught
    // by the parity test below: "--repeat 3 --scale" makes argc 4.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--keep") {
            dir = argv[i + 1];
        } else if (option == "--repeat") {
            repeat = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--scale") {
            // Text that is not a number reads as 0 and becomes 1, which also keeps the division of
            // the event counts from dividing by zero.
            scale = std::max<std::size_t>(1, std::strtoull(argv[i + 1], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: export-bench [--keep DIR] [--repeat N] [--scale N]\n");
            return 2;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "usage: export-bench [--keep DIR] [--repeat N] [--scale N]\n");
        return 2;
    }
    const bool temporary = dir.empty();
    if (temporary) {
        // mkdtemp writes the final name into this array, so it cannot be a string constant.
        char pattern[] = "/tmp/export-bench-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        dir = pattern;
    }
    // Paths are built by plain concatenation from here on, in the child too, so the folder has to
    // end in a slash.
    if (dir.back() != '/') dir += '/';

    std::string self = "/proc/self/exe";
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink adds no terminating null, so the length comes from n. If it fails, the link's own
    // path stays in use.
    if (n > 0) self.assign(exe, static_cast<std::size_t>(n));

    std::vector<Result> results;
    for (const Scenario& scenario : kScenarios) {
        Result result;
        if (!measure(scenario, scenario.events / scale, dir, self, repeat, !temporary, result)) return 1;
        results.push_back(result);
        // Removing each temporary database before the next is built keeps only one on the disk at
        // a time.
        if (temporary) std::remove((dir + scenario.file).c_str());
    }

    std::printf(
        "\nDate-range export of every event, against the sqlite3 shell running the same statement into a file.\n"
        "Wall time: the shell's whole process; the export run from its start to its end (fastest of %d).\n"
        "Peak: resident memory of each whole program.\n\n",
        repeat);
    std::printf("%-36s %10s %9s %9s %7s %9s %9s\n", "", "rows", "shell s", "export s", "ratio", "shell MB",
                "export MB");
    bool goalsMet = true;
    for (const Result& r : results) {
        const double ratio = r.exportSeconds / r.shellSeconds;
        // Kilobytes to megabytes: 65,536 gives 64.0, which still meets the goal. One size over
        // either limit makes the whole verdict "NOT met"; differing row counts are only noted on
        // their line.
        const double peak = r.exportPeak / 1024.0;
        goalsMet = goalsMet && ratio <= kRatioGoal && peak <= kPeakGoalMegabytes;
        std::printf("%-36s %10lld %9.2f %9.2f %7.2f %9.1f %9.1f%s\n", r.scenario->label, r.exportRows, r.shellSeconds,
                    r.exportSeconds, ratio, r.shellPeak / 1024.0, peak,
                    r.exportRows == r.shellRows ? "" : "  (row counts differ from the shell's)");
    }
    std::printf("\nGoals: ratio at most %.2f, export peak at most %.0f MB for every size: %s\n", kRatioGoal,
                kPeakGoalMegabytes, goalsMet ? "met" : "NOT met");
    if (scale != 1) std::printf("(event counts divided by %zu)\n", scale);

    if (temporary) {
        for (const char* name :
             {"Clockferry.INI", "shell.sql", "shell-out.txt", "result-export.txt", "Clocks.dat", "Error.txt"}) {
            std::remove((dir + name).c_str());
        }
        // rmdir removes only an empty folder, so a new file written there has to join the list
        // above. Names that do not exist are passed over.
        rmdir(dir.c_str());
    }
    return 0;
}
