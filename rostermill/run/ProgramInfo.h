#pragma once
// What Rostermill says about itself: its window caption, its version caption and the help
// on its run-mode word that the command line prints.
#include <string>
#include <vector>

namespace rostermill {

// The main window's caption.
inline constexpr const char* kMainCaption = "BioStar MSSQL -> Hourwise Rerodidi";

// The main window's caption followed by " V" and the version the program was built as.
std::string versionCaption();

// The explanation of AUTO, printed by --help.
std::string commandLineHelp();

}  // namespace rostermill
