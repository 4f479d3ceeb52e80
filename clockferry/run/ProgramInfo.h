#pragma once
// What Clockferry says about itself: the version caption of its window and tray menu, and
// the help on its run-mode words that the command line prints.
#include <string>

namespace clockferry {

// "BioStar -> Hourwise Rerodidi V" followed by the version the program was built as.
std::string versionCaption();

// The tray icon's tooltip: the version caption, a carriage return and "Right click for options".
std::string trayToolTip();

// The explanation of AUTO and TIMED, printed by --help.
std::string commandLineHelp();

}  // namespace clockferry
