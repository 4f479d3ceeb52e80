#pragma once
// The real Clockferry in a program folder of a test's own, the window program and the
// `clockferry` command side by side: a SQLite BioStar with events of one user at reader 542
// (OUT), the sealed connection string in a registry folder, and a settings file; run as a
// separate process, as a scheduler would start it.
#include "clockferry/run/ExportRun.h"
#include "common/BioStarConnectionString.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <unistd.h>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace clockferry_test {

struct ProgramEnd {
    bool crashed = false;  // ended by a signal (QProcess::CrashExit)
    int exitCode = -1;
    std::string standardError;
    std::string standardOutput;
    bool finished = false;  // false: still running when the time was up (then killed)
};

class ClockferryDeployment {
public:
    // events: log numbers 1001.. with a second between them from noon on 1 January 2010.
    explicit ClockferryDeployment(int events = 3) : folder_(dir_.file("program/")), bioStar_(dir_.file("BioStar.db")) {
        testing_support::installPrograms(folder_, {"Clockferry", "clockferry", "Punchloader"});
        bioStar_.addUser({.userIdn = 1, .userId = "7", .name = "Ann", .customFields = {{1, "1234"}}});
        bioStar_.addEvents(static_cast<std::size_t>(events), [](std::size_t i) {
            return fixtures::BioStarEvent{
                .logIdn = 1001 + static_cast<std::int64_t>(i),
                .dateTime = fixtures::bioStarTime(2010, 1, 1, 12, 0, 0) + static_cast<std::int64_t>(i),
                .readerIdn = 542,
                .userId = 7};
        });
        std::filesystem::create_directories(registryRoot());
        common::writeConnectionString(registryRoot(), bioStar_.connectionString());
        platform::IniFile ini(settingsPath());
        ini.writeString("Readers", "542", "OUT");
        ini.writeInteger("Data File", "Last ID", 1000);
    }

    const std::string& folder() const { return folder_; }
    std::string settingsPath() const { return folder_ + "Clockferry.INI"; }
    std::string clockPath() const { return folder_ + "Clocks.dat"; }
    std::string registryRoot() const { return dir_.file("hklm"); }
    fixtures::BioStarFixture& bioStar() { return bioStar_; }
    std::int64_t lastId() const { return platform::IniFile(settingsPath()).readInteger("Data File", "Last ID", -1); }

    // The clock line of event i (0-based) of the constructor's events.
    static std::string lineOf(int i) {
        const int hour = 12 + i / 3600, minute = i / 60 % 60, second = i % 60;
        char text[64];
        std::snprintf(text, sizeof text, "00001234 01/01/2010 %02d:%02d:%02d O 0000000542\r\n", hour, minute, second);
        return text;
    }

    // Starts the window program Clockferry with the arguments and environment changes (an
    // empty value removes the variable), waits for its end. Without changes it runs on the
    // offscreen platform with no display, as a scheduler starts it.
    ProgramEnd run(const QStringList& arguments, const std::map<std::string, std::string>& environment = {},
                   int milliseconds = 60000) const {
        return runProgram("Clockferry", arguments, environment, milliseconds);
    }
    // The same with the `clockferry` command.
    ProgramEnd runCommand(const QStringList& arguments, const std::map<std::string, std::string>& environment = {},
                          int milliseconds = 60000) const {
        return runProgram("clockferry", arguments, environment, milliseconds);
    }

    // The `clockferry` command with a file as its standard input (an empty file: empty input).
    ProgramEnd runCommandWithInput(const QStringList& arguments, const std::string& input) const {
        const std::string inputPath = dir_.file("standard-input");
        testing_support::writeFile(inputPath, input);
        QProcess clockferry;
        clockferry.setStandardInputFile(QString::fromStdString(inputPath));
        start(clockferry, arguments, {}, "clockferry");
        return awaitEnd(clockferry, 60000);
    }

    // The `clockferry` command under a file-size limit (prlimit), as a unit's LimitFSIZE or a
    // shell's ulimit -f sets it.
    ProgramEnd runCommandWithFileSizeLimit(std::uint64_t bytes, const QStringList& arguments) const {
        return runCommandThrough("/usr/bin/prlimit", {QString("--fsize=%1").arg(bytes), "--"}, arguments);
    }

    // The `clockferry` command started with a umask of 000, as a careless unit or shell may.
    ProgramEnd runCommandWithOpenUmask(const QStringList& arguments) const {
        return runCommandThrough("/bin/sh", {"-c", "umask 000; exec \"$0\" \"$@\""}, arguments);
    }

    // The `clockferry` command started by a wrapper program that sets up its process.
    ProgramEnd runCommandThrough(const QString& wrapper, const QStringList& wrapperArguments,
                                 const QStringList& arguments) const {
        QProcess clockferry;
        clockferry.setProcessEnvironment(testing_support::programEnvironment(registryRoot(), {}));
        clockferry.start(wrapper,
                         wrapperArguments + QStringList{QString::fromStdString(folder_ + "clockferry")} + arguments);
        clockferry.waitForStarted(10000);
        return awaitEnd(clockferry, 60000);
    }

    // Waits for a started process's end; one still running when the time is up is killed.
    static ProgramEnd awaitEnd(QProcess& clockferry, int milliseconds) {
        ProgramEnd end;
        end.finished = clockferry.waitForFinished(milliseconds);
        if (!end.finished) {
            clockferry.kill();
            clockferry.waitForFinished(5000);
        }
        end.crashed = clockferry.exitStatus() == QProcess::CrashExit;
        end.exitCode = clockferry.exitCode();
        end.standardError = clockferry.readAllStandardError().toStdString();
        end.standardOutput = clockferry.readAllStandardOutput().toStdString();
        return end;
    }

    ProgramEnd runProgram(const std::string& program, const QStringList& arguments,
                          const std::map<std::string, std::string>& environment, int milliseconds) const {
        QProcess clockferry;
        start(clockferry, arguments, environment, program);
        return awaitEnd(clockferry, milliseconds);
    }

    void start(QProcess& clockferry, const QStringList& arguments,
               const std::map<std::string, std::string>& environment = {},
               const std::string& program = "Clockferry") const {
        clockferry.setProcessEnvironment(testing_support::programEnvironment(registryRoot(), environment));
        clockferry.start(QString::fromStdString(program_.empty() ? folder_ + program : program_),
                         program_.empty() ? arguments
                                          : QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                                        QString::fromStdString(folder_ + program)} +
                                                arguments);
        clockferry.waitForStarted(10000);
    }

    // Runs the program as the unprivileged account 65534 (through setpriv), so that file
    // rights count although the tests run as root.
    void runUnprivileged() {
        program_ = "/usr/bin/setpriv";
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
        std::filesystem::permissions(folder_, std::filesystem::perms::all);
    }

private:
    testing_support::TempDir dir_;
    std::string program_;
    std::string folder_;
    fixtures::BioStarFixture bioStar_;
};

// Holds the export lock of the deployment's settings file in a child process, as a running
// export does, until the test's folder goes away.
inline void holdTheExportLock(const ClockferryDeployment& deployment) {
    const std::string lock = clockferry::runLockPathFor(deployment.settingsPath());
    if (::fork() == 0) {
        const platform::FileLock held = platform::FileLock::tryAcquire(lock, "Clockferry");
        testing_support::writeFile(lock + ".held", "");
        for (int i = 0; i < 600 && testing_support::fileExists(lock); ++i) ::sleep(1);
        ::_exit(0);
    }
    testing_support::waitForFile(lock + ".held");
}

}  // namespace clockferry_test
