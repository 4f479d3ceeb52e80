// export-bench: a date-range export of 1,000,000 BioStar events of 1,000 users through
// ODBC into a clock file, next to the sqlite3 shell running the same statement into a
// file, and a bare ODBC fetch of that statement (rows fetched and dropped). Each of the
// three runs in a process of its own, so that each peak memory figure is its own.
//
//   export-bench [--events N] [--users N] [--keep DIR] [--repeat N]
//
// With --keep, the files stay in DIR, and a BioStar database already there is used again.
#include "clockferry/run/EventQuery.h"
#include "clockferry/run/ExportRun.h"
#include "platform/odbc/OdbcConnection.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/BioStarSample.h"

#include <fcntl.h>
#include <sql.h>
#include <sqlext.h>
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

using Clock = std::chrono::steady_clock;

const clockferry::CalendarDate kFrom{2024, 1, 1};

std::string statementText() {
    std::string text;
    for (const auto& line : clockferry::EventQueryLines(clockferry::ExportKind::DateRange, "sFieldValue1",
                                                        "43,44,45,46,47,48,49,55,151", "1,2")) {
        text += line + "\n";
    }
    return text;
}

std::int32_t rangeStart() { return clockferry::DateTimeToBioStarTime(clockferry::DateToDateTime(kFrom)); }
// Far enough to take in every event of the sample.
std::int32_t rangeEnd() { return clockferry::DateTimeToBioStarTime(clockferry::DateToDateTime({2030, 1, 1})); }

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

// ---- children -------------------------------------------------------------------------

class SilentHost : public clockferry::ExportHost {
public:
    void showError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    void setRecordsLabel(const std::string& text) override { label = text; }
    void setProgressMaximum(std::int64_t) override {}
    void setProgressPosition(std::int64_t) override {}
    void setConvertEnabled(bool) override {}
    void showCloseButton() override {}
    void processEvents() override {}
    void showInformation(const std::string& text) override { information = text; }
    bool askYesNo(const std::string&) override { return false; }
    void runReaderSetup() override {}
    void closeMainWindow() override {}
    void startCountdown(std::int64_t) override {}
    std::string label;
    std::string information;
};

int exportChild(const std::string& dir) {
    platform::OdbcConnection connection(fixtures::bioStarConnectionString(dir + "BioStar.db"));
    clockferry::ClockferryState state;
    SilentHost host;
    clockferry::ExportRun run({dir, dir + "Clockferry.INI", "QUIET"}, state, connection, host);
    auto start = Clock::now();
    auto outcome = run.run({clockferry::ExportKind::DateRange, kFrom, {2030, 1, 1}});
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (outcome != clockferry::ExportOutcome::Completed) return 1;
    std::string rows = host.label.substr(host.label.find('=') + 2);
    writeText(dir + "result-export.txt", rows + " " + std::to_string(seconds) + "\n");
    return 0;
}

bool odbcOk(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

int bareFetchChild(const std::string& dir) {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string connect = fixtures::bioStarConnectionString(dir + "BioStar.db");
    auto start = Clock::now();
    if (!odbcOk(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, nullptr, 0, nullptr,
                                 SQL_DRIVER_NOPROMPT))) {
        return 1;
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    std::string sql = statementText();
    for (const char* name : {":FromDate", ":ToDate"}) {
        std::size_t at = sql.find(name);
        sql.replace(at, std::strlen(name), "?");
    }
    SQLBIGINT from = rangeStart(), to = rangeEnd();
    if (!odbcOk(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) return 1;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &from, 0, nullptr);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &to, 0, nullptr);
    if (!odbcOk(SQLExecute(stmt))) return 1;
    SQLBIGINT numbers[6];
    SQLLEN lengths[7];
    char employee[40];
    for (SQLUSMALLINT i = 0; i < 6; ++i) SQLBindCol(stmt, i + 1, SQL_C_SBIGINT, &numbers[i], 0, &lengths[i]);
    SQLBindCol(stmt, 7, SQL_C_CHAR, employee, sizeof employee, &lengths[6]);
    long long rows = 0;
    while (odbcOk(SQLFetch(stmt))) ++rows;
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    writeText(dir + "result-bare.txt", std::to_string(rows) + " " + std::to_string(seconds) + "\n");
    return 0;
}

// ---- parent ---------------------------------------------------------------------------

struct ChildFigures {
    bool ok = false;
    double wallSeconds = 0;  // measured by the parent, process start to exit
    long peakKilobytes = 0;  // the child's peak resident size
    double cpuSeconds = 0;   // user and system time of the child
};

ChildFigures runChild(const std::vector<std::string>& arguments, const std::string& standardInput = {}) {
    ChildFigures figures;
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!standardInput.empty()) {
            int fd = open(standardInput.c_str(), O_RDONLY);
            if (fd < 0) _exit(126);
            dup2(fd, 0);
            close(fd);
        }
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return figures;
    figures.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.peakKilobytes = usage.ru_maxrss;
    figures.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return figures;
}

void printFigures(const char* name, long long rows, double seconds, const ChildFigures& child) {
    std::printf("%-34s %10lld rows %8.2f s %10.0f rows/s %8.2f s cpu %8.1f MB peak\n", name, rows, seconds,
                seconds > 0 ? static_cast<double>(rows) / seconds : 0.0, child.cpuSeconds,
                child.peakKilobytes / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        std::string mode = argv[2];
        if (mode == "export") return exportChild(argv[3]);
        if (mode == "bare") return bareFetchChild(argv[3]);
        return 2;
    }
    fixtures::BioStarSample sample;
    sample.users = 1000;
    sample.events = 1000000;
    sample.firstTime = fixtures::bioStarTime(2024, 1, 1, 6, 0, 0);
    sample.secondsBetweenEvents = 5;
    std::string dir;
    int repeat = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--events")
            sample.events = std::strtoull(argv[i + 1], nullptr, 10);
        else if (option == "--users")
            sample.users = std::strtoull(argv[i + 1], nullptr, 10);
        else if (option == "--keep")
            dir = argv[i + 1];
        else if (option == "--repeat")
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "usage: export-bench [--events N] [--users N] [--keep DIR] [--repeat N]\n");
            return 2;
        }
    }
    bool temporary = dir.empty();
    if (temporary) {
        char pattern[] = "/tmp/export-bench-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        dir = pattern;
    }
    if (dir.back() != '/') dir += '/';

    if (!temporary && access((dir + "BioStar.db").c_str(), F_OK) == 0) {
        std::printf("Using the BioStar database in %s (remove it to build a new one)\n\n", dir.c_str());
    } else {
        std::printf("Building a BioStar database of %zu events of %zu users in %s ...\n", sample.events, sample.users,
                    dir.c_str());
        auto start = Clock::now();
        {
            fixtures::BioStarFixture db(dir + "BioStar.db");
            fixtures::addSample(db, sample);
        }
        std::printf("  built in %.1f s\n\n", std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::remove((dir + "Clocks.dat").c_str());

    writeText(dir + "Clockferry.INI", "[Readers]\r\n1=IN\r\n2=BOTH\r\n[Output File]\r\nPath=" + dir + "Clocks.dat\r\n");
    writeText(dir + "shell.sql", ".parameter set :FromDate " + std::to_string(rangeStart()) +
                                     "\n.parameter set :ToDate " + std::to_string(rangeEnd()) + "\n.output " + dir +
                                     "shell-out.txt\n" + statementText() + ";\n");

    std::string self = "/proc/self/exe";
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) self.assign(exe, static_cast<std::size_t>(n));

    // Each contender runs `repeat` times, interleaved; the fastest run of each is shown,
    // which keeps other load on the machine out of the comparison as far as it can be.
    ChildFigures shell, bare, exported;
    long long shellRows = 0, bareRows = 0, exportRows = 0;
    double bareSeconds = 0, exportSeconds = 0;
    for (int round = 0; round < repeat; ++round) {
        std::remove((dir + "Clocks.dat").c_str());
        ChildFigures shellRun = runChild({"sqlite3", "-batch", dir + "BioStar.db"}, dir + "shell.sql");
        ChildFigures bareRun = runChild({self, "--child", "bare", dir});
        ChildFigures exportRun = runChild({self, "--child", "export", dir});
        if (!shellRun.ok || !bareRun.ok || !exportRun.ok) {
            std::fprintf(stderr, "a run failed (shell %d, bare fetch %d, export %d)\n", shellRun.ok, bareRun.ok,
                         exportRun.ok);
            return 1;
        }
        long long rows = 0;
        double seconds = 0;
        if (round == 0 || shellRun.wallSeconds < shell.wallSeconds) {
            shell = shellRun;
            shellRows = 0;
            for (char c : readText(dir + "shell-out.txt")) shellRows += c == '\n';
        }
        std::istringstream(readText(dir + "result-bare.txt")) >> rows >> seconds;
        if (round == 0 || seconds < bareSeconds) {
            bare = bareRun;
            bareRows = rows;
            bareSeconds = seconds;
        }
        std::istringstream(readText(dir + "result-export.txt")) >> rows >> seconds;
        if (round == 0 || seconds < exportSeconds) {
            exported = exportRun;
            exportRows = rows;
            exportSeconds = seconds;
        }
    }
    long long lines = 0;
    for (char c : readText(dir + "Clocks.dat")) lines += c == '\n';

    std::printf(
        "Date-range export of every event (wall time of the run; user and system time and peak\n"
        "resident size of its process, start-up and database opening included)\n");
    printFigures("sqlite3 shell, statement to file", shellRows, shell.wallSeconds, shell);
    printFigures("bare ODBC fetch, rows dropped", bareRows, bareSeconds, bare);
    printFigures("export run to clock file", exportRows, exportSeconds, exported);
    std::printf("\n  clock lines written: %lld\n", lines);
    std::printf("  export time / shell time: %.2f (goal: at most 1.30); cpu time: %.2f\n",
                exportSeconds / shell.wallSeconds, exported.cpuSeconds / shell.cpuSeconds);
    std::printf("  export peak - bare fetch peak: %.1f MB (goal: at most 80 MB)\n",
                (exported.peakKilobytes - bare.peakKilobytes) / 1024.0);
    if (temporary) {
        for (const char* name : {"BioStar.db", "Clockferry.INI", "shell.sql", "shell-out.txt", "result-bare.txt",
                                 "result-export.txt", "Clocks.dat", "Error.txt"}) {
            std::remove((dir + name).c_str());
        }
        rmdir(dir.c_str());
    }
    return 0;
}
