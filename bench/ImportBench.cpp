// import-bench: the staff import of 2,000 and of 10,000 BioStar users (three inserts each,
// each in its own transaction) into an embedded Firebird database, three ways, each in a
// process of its own and each into a fresh copy of the same empty database:
//
//   import      the import as users run it (importCommand below);
//   isql-fb     Firebird's own isql running the same inserts with a commit after each;
//   loop        a minimal loop straight on the client API: the same prepared inserts, a
//               transaction and a commit per insert, the same repeated-key refusals.
//
// All three meet the same refusals: every user after the fifth names a department that is
// there already. For each it prints the wall time from start to exit (the fastest of a few
// rounds, the contenders taking turns), its ratio to the loop's, and the CPU time and peak
// resident memory of the process. Goal: the import within 1.1 x of the loop.
//
//   import-bench [--users N] [--rounds N] [--keep DIR] [--bin DIR]
//       --users N   one size only
//       --rounds N  rounds per size (default 3)
//       --keep DIR  the databases and the program folder stay in DIR
//       --bin DIR   where the built programs are (default: the bench's own folder)
//   import-bench --loop DATABASE USERS      the loop itself, as the bench starts it
//
// The databases go to the temporary folder ($TMPDIR, else /tmp). Every commit waits for the
// disk, so TMPDIR=/dev/shm measures the programs rather than the disk.
#include "common/BioStarConnectionString.h"
#include "rostermill/run/ImportLock.h"
#include "tests/fixtures/AttendanceLocations.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/BioStarSample.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"

#include <ibase.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kDepartmentNames[] = {"PRODUCTION", "WAREHOUSE", "OFFICE", "MAINTENANCE", "SECURITY"};

// What the sample's user number i becomes in the attendance database, as the run makes it.
struct UserRow {
    std::string number;      // employee number, from the user's custom field
    std::string card;        // the employee number padded to eight digits
    std::string name;        // upper case
    std::string department;  // the department's number
    std::string departmentName;
};

UserRow userRow(std::size_t i) {
    UserRow row;
    row.number = std::to_string(10000 + i);
    row.card = std::string(8 - std::min<std::size_t>(8, row.number.size()), '0') + row.number;
    row.name = "USER " + std::to_string(i);
    row.department = std::to_string(i % 5 + 1);
    row.departmentName = kDepartmentNames[i % 5];
    return row;
}

// ---- the loop on the client API (a child process) -------------------------------------------

const char* const kEmployeeInsert =
    "INSERT INTO EMP (EMP_NO,NAME,SURNAME,OCCUPATION,COST_CENTRE,GRADE,WORKPATTERN,DISCHARGED,EMPLOYMENT_DATE,"
    "DISCHARGE_DATE,DEPARTMENT,COMPANY,HOLIDAYCALENDAR,ISACTIVE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const char* const kCardInsert = "INSERT INTO BUTTON (BUTTON_NUMBER,BUTTON_HLDR,EXPIRY_DATE) VALUES (?,?,?)";
const char* const kDepartmentInsert = "INSERT INTO DEPARTMENTS (CODE,DESCRIPTION) VALUES (?,?)";

// The transaction parameters the import uses: read committed, record versions, wait 60 s.
const char kTpb[] = {isc_tpb_version3,
                     isc_tpb_write,
                     isc_tpb_read_committed,
                     isc_tpb_rec_version,
                     isc_tpb_wait,
                     isc_tpb_lock_timeout,
                     4,
                     60,
                     0,
                     0,
                     0};

bool failed(const ISC_STATUS* status, const char* what) {
    if (status[0] == 1 && status[1] != 0) {
        std::fprintf(stderr, "loop: %s failed:\n", what);
        isc_print_status(status);
        return true;
    }
    return false;
}

bool isRepeatedKey(const ISC_STATUS* status) {
    for (int i = 0; i + 1 < ISC_STATUS_LENGTH && status[i] != isc_arg_end; i += status[i] == isc_arg_cstring ? 3 : 2) {
        if (status[i] == isc_arg_gds && (status[i + 1] == isc_unique_key_violation || status[i + 1] == isc_no_dup))
            return true;
    }
    return false;
}

// One prepared insert whose parameters are all text but those named as dates.
struct Insert {
    isc_stmt_handle handle = 0;
    XSQLDA* input = nullptr;
    std::vector<std::string> texts;
    std::vector<ISC_DATE> dates;
    std::vector<short> nulls;

    bool prepare(isc_db_handle& db, isc_tr_handle& tr, const char* sql, const std::vector<bool>& isDate) {
        ISC_STATUS_ARRAY status{};
        isc_dsql_allocate_statement(status, &db, &handle);
        if (failed(status, "allocating a statement")) return false;
        isc_dsql_prepare(status, &tr, &handle, 0, sql, SQL_DIALECT_V6, nullptr);
        if (failed(status, "preparing")) return false;
        const auto count = static_cast<short>(isDate.size());
        input = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(count)));
        input->version = SQLDA_VERSION1;
        input->sqln = count;
        isc_dsql_describe_bind(status, &handle, SQLDA_VERSION1, input);
        if (failed(status, "describing")) return false;
        texts.resize(isDate.size());
        dates.resize(isDate.size());
        nulls.assign(isDate.size(), 0);
        for (std::size_t i = 0; i < isDate.size(); ++i) {
            XSQLVAR& place = input->sqlvar[i];
            place.sqltype = static_cast<short>((isDate[i] ? SQL_TYPE_DATE : SQL_TEXT) | 1);
            place.sqlind = &nulls[i];
            if (isDate[i]) {
                place.sqllen = sizeof(ISC_DATE);
                place.sqldata = reinterpret_cast<char*>(&dates[i]);
            }
        }
        return true;
    }

    void setText(std::size_t i, const std::string& value) { texts[i] = value; }

    void setDate(std::size_t i, int year, int month, int day) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        isc_encode_sql_date(&tm, &dates[i]);
    }

    // Its own transaction, committed; a repeated key rolled back and passed over.
    bool run(isc_db_handle& db) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            XSQLVAR& place = input->sqlvar[i];
            if ((place.sqltype & ~1) != SQL_TEXT) continue;
            place.sqllen = static_cast<short>(texts[i].size());
            place.sqldata = texts[i].data();
        }
        ISC_STATUS_ARRAY status{};
        isc_tr_handle tr = 0;
        isc_start_transaction(status, &tr, 1, &db, static_cast<int>(sizeof kTpb), kTpb);
        if (failed(status, "starting a transaction")) return false;
        if (isc_dsql_execute(status, &tr, &handle, SQLDA_VERSION1, input)) {
            if (!isRepeatedKey(status)) {
                failed(status, "inserting");
                return false;
            }
            ISC_STATUS_ARRAY ignored{};
            isc_rollback_transaction(ignored, &tr);
            return true;
        }
        isc_commit_transaction(status, &tr);
        return !failed(status, "committing");
    }

    void free() {
        ISC_STATUS_ARRAY status{};
        isc_dsql_free_statement(status, &handle, DSQL_drop);
        std::free(input);
    }
};

int loopChild(const std::string& database, std::size_t users) {
    std::string dpb;
    dpb += static_cast<char>(isc_dpb_version1);
    dpb += static_cast<char>(isc_dpb_user_name);
    dpb += static_cast<char>(6);
    dpb += "SYSDBA";
    dpb += static_cast<char>(isc_dpb_lc_ctype);
    dpb += static_cast<char>(4);
    dpb += "NONE";
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_attach_database(status, 0, database.c_str(), &db, static_cast<short>(dpb.size()), dpb.data());
    if (failed(status, "attaching")) return 1;

    Insert employee, card, department;
    isc_tr_handle tr = 0;
    isc_start_transaction(status, &tr, 1, &db, static_cast<int>(sizeof kTpb), kTpb);
    if (failed(status, "starting a transaction")) return 1;
    std::vector<bool> employeeDates(14, false);
    employeeDates[8] = employeeDates[9] = true;
    if (!employee.prepare(db, tr, kEmployeeInsert, employeeDates) ||
        !card.prepare(db, tr, kCardInsert, {false, false, true}) ||
        !department.prepare(db, tr, kDepartmentInsert, {false, false}))
        return 1;
    isc_commit_transaction(status, &tr);
    if (failed(status, "committing")) return 1;

    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    for (std::size_t i = 1; i <= users; ++i) {
        const UserRow row = userRow(i);
        const char* const fixed[] = {"", "01", "01", "01", "01", "N"};  // SURNAME .. DISCHARGED
        employee.setText(0, row.number);
        employee.setText(1, row.name);
        for (std::size_t f = 0; f < 6; ++f) employee.setText(2 + f, fixed[f]);
        employee.setDate(8, today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
        employee.setDate(9, 2050, 12, 31);
        employee.setText(10, row.department);
        employee.setText(11, "01");
        employee.setText(12, "01");
        employee.setText(13, "");
        card.setText(0, row.card);
        card.setText(1, row.number);
        card.setDate(2, 2050, 12, 31);
        department.setText(0, row.department);
        department.setText(1, row.departmentName);
        if (!employee.run(db) || !card.run(db) || !department.run(db)) return 1;
    }
    employee.free();
    card.free();
    department.free();
    isc_detach_database(status, &db);
    return failed(status, "detaching") ? 1 : 0;
}

// ---- running the contenders ------------------------------------------------------------------

struct Command {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;  // an empty value removes the variable
};

struct ChildFigures {
    bool ok = false;            // ended with status 0
    int exitCode = -1;          // -1: it did not end normally
    double wallSeconds = 0;     // start to exit, measured here
    double secondsToLine = -1;  // start to the first standard error line holding the marker
    std::string line;           // that line
    double cpuSeconds = 0;      // user and system time of the process
    long peakKilobytes = 0;     // the process's peak resident size
    std::string errorTail;      // the end of its standard error, for a failure
};

ChildFigures runChild(const Command& command, const std::string& lineMarker = {}) {
    ChildFigures figures;
    int errorPipe[2];
    if (pipe(errorPipe) != 0) return figures;
    // What this process has buffered is written once, not again by the child.
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(errorPipe[1], 2);
        close(errorPipe[0]);
        close(errorPipe[1]);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
        for (const auto& [name, value] : command.environment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        for (const auto& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(errorPipe[1]);
    std::string pending;  // the unfinished last line
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(errorPipe[0], buffer, sizeof buffer);
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!lineMarker.empty() && figures.secondsToLine < 0 && line.find(lineMarker) != std::string::npos) {
                figures.secondsToLine = std::chrono::duration<double>(Clock::now() - start).count();
                figures.line = line;
            }
            figures.errorTail += line + "\n";
            if (figures.errorTail.size() > 4096) figures.errorTail.erase(0, figures.errorTail.size() - 4096);
        }
    }
    close(errorPipe[0]);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return figures;
    figures.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.peakKilobytes = usage.ru_maxrss;
    figures.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(status)) figures.exitCode = WEXITSTATUS(status);
    figures.ok = figures.exitCode == 0;
    return figures;
}

// A program folder as a site has it: the program, its connection file naming the attendance
// database, the BioStar connection string in the registry folder; no settings file, so the
// run takes every department and the employee number from custom field 1.
struct Site {
    std::string program;   // folder, with its trailing "/"
    std::string registry;  // stands for HKEY_LOCAL_MACHINE
    std::string database;  // the attendance database the import writes
};

// The import as users run it unattended, as one command line and its environment: the
// `rostermill import` command that the scheduled service runs (the window program's AUTO
// start adds a second's wait before its run and a 2 s pause after it, for whoever watches).
Command importCommand(const Site& site) {
    return {{site.program + "rostermill", "import"}, {{"HKLM_ROOT", site.registry}, {"CLOCKFERRY_STOP_AT", ""}}};
}
// The line an unattended import leaves on standard error when its run ends.
constexpr const char* kImportRunLine = "Rostermill AUTO:";

// The run's own time as its line states it ("...; 12.3 s; ..."), or -1.
double runLineSeconds(const std::string& line) {
    const std::size_t unit = line.find(" s; ");
    if (unit == std::string::npos) return -1;
    const std::size_t begin = line.rfind("; ", unit);
    if (begin == std::string::npos) return -1;
    return std::strtod(line.c_str() + begin + 2, nullptr);
}

std::string isqlScript(std::size_t users) {
    std::string script;
    script.reserve(users * 600);
    for (std::size_t i = 1; i <= users; ++i) {
        const UserRow row = userRow(i);
        script +=
            "INSERT INTO EMP (EMP_NO,NAME,SURNAME,OCCUPATION,COST_CENTRE,GRADE,WORKPATTERN,DISCHARGED,"
            "EMPLOYMENT_DATE,DISCHARGE_DATE,DEPARTMENT,COMPANY,HOLIDAYCALENDAR,ISACTIVE) VALUES ('" +
            row.number + "','" + row.name + "','','01','01','01','01','N',CURRENT_DATE,'2050-12-31','" +
            row.department + "','01','01','');\nCOMMIT;\n";
        script += "INSERT INTO BUTTON (BUTTON_NUMBER,BUTTON_HLDR,EXPIRY_DATE) VALUES ('" + row.card + "','" +
                  row.number + "','2050-12-31');\nCOMMIT;\n";
        script += "INSERT INTO DEPARTMENTS (CODE,DESCRIPTION) VALUES ('" + row.department + "','" + row.departmentName +
                  "');\nCOMMIT;\n";
    }
    return script;
}

std::string counts(const std::string& database) {
    std::string text;
    for (const char* table : {"EMP", "BUTTON", "DEPARTMENTS"}) {
        if (!text.empty()) text += "/";
        text += fixtures::readHourwiseRows(database, std::string("SELECT COUNT(*) FROM ") + table).at(0).at(0);
    }
    return text;
}

double megabytes(long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

struct SizeResult {
    std::size_t users = 0;
    // The fastest round of each (by wall time).
    ChildFigures import, isql, loop;
    double importRunSeconds = -1;  // as the fastest import's line states it
};

void keepFaster(ChildFigures& best, const ChildFigures& round) {
    if (best.wallSeconds == 0 || round.wallSeconds < best.wallSeconds) best = round;
}

bool measure(std::size_t users, int rounds, const std::string& dir, const std::string& bin, const std::string& self,
             SizeResult& result) {
    result.users = users;
    std::filesystem::create_directories(dir);
    std::printf("\n%zu users: preparing ...", users);
    std::fflush(stdout);
    const std::string biostarPath = dir + "BioStar.db";
    std::filesystem::remove(biostarPath);
    fixtures::BioStarFixture biostar(biostarPath);
    fixtures::addSample(biostar, {.users = users, .events = 0});
    const Site site{dir + "program/", dir + "hklm/", dir + "IMPORT.FDB"};
    std::filesystem::remove_all(site.program);
    std::filesystem::remove_all(site.registry);
    std::filesystem::create_directories(site.program);
    std::filesystem::create_directories(site.registry);
    std::filesystem::copy_file(bin + "/rostermill", site.program + "rostermill");
    common::writeConnectionString(site.registry, biostar.connectionString());
    testing_support::writeHourwiseStore(site.program, site.registry,
                                        {.path = dir, .name = "IMPORT.FDB", .user = "SYSDBA", .password = ""});
    std::ofstream(dir + "inserts.sql") << isqlScript(users);
    std::printf(" done\n");

    // The contenders take turns, each round into fresh empty databases, so that a slow
    // spell of the disk does not fall on one of them only.
    for (int round = 1; round <= rounds; ++round) {
        fixtures::createHourwiseDatabase(site.database);
        fixtures::createHourwiseDatabase(dir + "ISQL.FDB");
        fixtures::createHourwiseDatabase(dir + "LOOP.FDB");

        const ChildFigures import = runChild(importCommand(site), kImportRunLine);
        if (!import.ok || import.secondsToLine < 0) {
            std::fprintf(stderr, "the import did not complete:\n%s", import.errorTail.c_str());
            return false;
        }
        if (result.import.wallSeconds == 0 || import.wallSeconds < result.import.wallSeconds) {
            result.importRunSeconds = runLineSeconds(import.line);
        }
        keepFaster(result.import, import);

        const ChildFigures isql = runChild({{"isql-fb", "-q", "-i", dir + "inserts.sql", dir + "ISQL.FDB"}, {}});
        // Each refused repeat makes isql-fb end with status 1; it did not run at all with 127.
        if (isql.exitCode != 0 && isql.exitCode != 1) {
            std::fprintf(stderr, "isql-fb did not run:\n%s", isql.errorTail.c_str());
            return false;
        }
        keepFaster(result.isql, isql);

        const ChildFigures loop = runChild({{self, "--loop", dir + "LOOP.FDB", std::to_string(users)}, {}});
        if (!loop.ok) {
            std::fprintf(stderr, "the loop failed:\n%s", loop.errorTail.c_str());
            return false;
        }
        keepFaster(result.loop, loop);

        std::printf("  round %d: import %.2f s, isql-fb %.2f s, loop %.2f s; rows EMP/BUTTON/DEPARTMENTS %s, %s, %s\n",
                    round, import.wallSeconds, isql.wallSeconds, loop.wallSeconds, counts(site.database).c_str(),
                    counts(dir + "ISQL.FDB").c_str(), counts(dir + "LOOP.FDB").c_str());
    }
    return true;
}

void print(const SizeResult& r, int rounds) {
    const double loop = r.loop.wallSeconds;
    std::printf("\n%zu users, %zu inserts, each in its own transaction (fastest of %d rounds)\n", r.users, r.users * 3,
                rounds);
    std::printf("  %-44s %8s %7s %8s %8s\n", "", "wall s", "x loop", "CPU s", "peak MB");
    auto row = [&](const char* name, double seconds, const ChildFigures* process) {
        std::printf("  %-44s %8.2f %7.2f", name, seconds, seconds / loop);
        if (process) std::printf(" %8.2f %8.1f", process->cpuSeconds, megabytes(process->peakKilobytes));
        std::printf("\n");
    };
    row("import: rostermill import, whole process", r.import.wallSeconds, &r.import);
    row("  start to its run line", r.import.secondsToLine, nullptr);
    if (r.importRunSeconds >= 0) row("  its run, as the line states it", r.importRunSeconds, nullptr);
    row("isql-fb, commit after each insert", r.isql.wallSeconds, &r.isql);
    row("loop on the client API", loop, &r.loop);
    const double ratio = r.import.wallSeconds / loop;
    std::printf("  goal: the import within 1.10 x of the loop: %.2f x as a whole process (%s)", ratio,
                ratio <= 1.10 ? "met" : "missed");
    std::printf("\n");
}

std::string selfPath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--loop") == 0) {
        return loopChild(argv[2], std::strtoul(argv[3], nullptr, 10));
    }
    std::vector<std::size_t> sizes{2000, 10000};
    int rounds = 3;
    std::string keep;
    const std::string self = selfPath();
    std::string bin = std::filesystem::path(self).parent_path().string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--users") == 0) sizes = {std::strtoul(argv[i + 1], nullptr, 10)};
        if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--bin") == 0) bin = argv[i + 1];
    }
    if (!std::filesystem::exists(bin + "/Rostermill")) {
        std::fprintf(stderr, "import-bench: no Rostermill in %s (build it, or give --bin DIR)\n", bin.c_str());
        return 2;
    }
    std::string dir = keep;
    if (dir.empty()) {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/import-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) return 2;
        dir = pattern;
    }
    dir += "/";

    std::vector<SizeResult> results;
    for (std::size_t users : sizes) {
        SizeResult result;
        if (!measure(users, rounds, dir + std::to_string(users) + "/", bin, self, result)) return 1;
        results.push_back(result);
    }
    for (const auto& result : results) print(result, rounds);
    if (keep.empty()) std::filesystem::remove_all(dir);
    return 0;
}
