#pragma once
// The BioStar part of both programs' `check`: the stored connection string, BioStar opened
// (given up after the run's answer timeout, so that a frozen server does not hold the check),
// and the program's own statement prepared, never run.
#include "common/CheckReport.h"

#include <chrono>
#include <functional>
#include <string>

namespace platform {
class OdbcConnection;
}

namespace common {

struct BioStarCheck {
    std::string registryRoot;
    std::string settingsPath;
    std::chrono::seconds answerTimeout{0};
    std::string windowSetup;    // the window's dialog that stores the string: "System setup"
    std::string whatToCorrect;  // after a failed open: what to do, besides storing the string again
    std::string statementName;  // "the export's statement"
    std::string readsWhat;      // "the export reads"
    // Prepares the statement on the open connection, throwing platform::OdbcError when BioStar
    // refuses it; empty when the settings it is made of were refused above, so it is skipped.
    std::function<void(platform::OdbcConnection&)> prepare;
};

void checkBioStar(const BioStarCheck& check, CheckReport& report);

}  // namespace common
