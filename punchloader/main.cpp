// Punchloader: a small stand-in for the attendance product's clock loader.
//
//     Punchloader <clock file> AUTO [MINIMIZED]
//
// It loads nothing: it reads the clock file (never changing it), checks every line against
// the clock line format, and appends one line to Punchloader.log in its own folder with its
// arguments and the count of good and bad lines. That lets a demo or a test see that the
// export handed the file over, and in what shape.
#include "platform/FileStatus.h"
#include "platform/InstalledLayout.h"
#include "platform/LocalTime.h"
#include "platform/ProcessGuards.h"
#include "platform/ProgramPaths.h"
#include "punchloader/ClockLineCheck.h"
#include "punchloader/LoadLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string now() {
    const platform::LocalDateTime local = platform::localNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.year, local.month, local.day, local.hour,
                  local.minute, local.second);
    return text;
}

// The caller may hand over the path still in the double quotes of its command line.
std::string unquoted(std::string path) {
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
        path = path.substr(1, path.size() - 2);
    }
    return path;
}

std::string checkClockFile(const std::string& path) {
    int error = 0;
    switch (platform::fileKind(path, &error)) {
        case platform::FileKind::File: break;
        case platform::FileKind::Missing: return "file not found";
        case platform::FileKind::Unknown: return "cannot read file: " + platform::systemErrorText(error);
        default: return "not a file";
    }
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in) return "cannot read file: " + std::string(std::strerror(errno));
    const punchloader::LineCounts counts = punchloader::countClockLines(in);
    if (in.bad()) return "read error after " + std::to_string(counts.good + counts.bad) + " lines";
    return punchloader::describeCounts(counts);
}

}  // namespace

int main(int argc, char** argv) {
    // Its log is never writable by other accounts, whatever umask it was started with.
    platform::keepNewFilesFromOthers();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string outcome;
    int status = 0;
    if (arguments.empty()) {
        std::cerr << "Usage: Punchloader <clock file> AUTO [MINIMIZED]\n";
        outcome = "no clock file given";
        status = 2;
    } else {
        outcome = checkClockFile(unquoted(arguments.front()));
    }

    const std::string logPath = platform::settingsFolderFor(platform::programFolder()) + "Punchloader.log";
    std::ofstream log(logPath, std::ios::out | std::ios::app | std::ios::binary);
    log << punchloader::logLine(now(), arguments, outcome);
    log.close();
    if (!log) {
        std::cerr << "Punchloader: cannot write " << logPath << "\n";
        return 1;
    }
    return status;
}
