/*
 * Builds the program's descriptive texts. The version is joined in at one place, the caption, and
 * the tooltip takes it from there, so the two agree.
 */
#include "clockferry/run/ProgramInfo.h"

#include "common/BuildSettings.h"
#include "common/ExitStatus.h"

namespace clockferry {

std::string versionCaption() { return std::string("BioStar -> Hourwise Rerodidi V") + CLOCKFERRY_VERSION; }

std::string trayToolTip() { return versionCaption() + "\rRight click for options"; }

// The adjacent literals become one string before the exit status text, which comes from common
// code, is appended. The words explained here repeat what RunModeFromArgument matches, so a change
// to the modes there has to be made in this text too.
std::string commandLineHelp() {
    return "The following parameters can be used with this program.\n"
           "\n"
           "  AUTO   One export run about one second after the program starts; when the run\n"
           "         completes, the program closes.\n"
           "  TIMED  One export run about one second after the program starts; after each\n"
           "         completed run the program counts down the \"Timed Delay Duration\" of the\n"
           "         system setup (shown in the window caption) and then runs again.\n"
           "\n"
           "The word may be written in any letter case. Without a word, runs start by hand and\n"
           "each completed run ends with a \"Finished\" message; any other word runs quietly,\n"
           "without that message.\n"
           "\n"
           "  --help     print this text and exit\n"
           "  --version  print the program's version caption and exit\n"
           "\n" +
           common::exitStatusHelp(common::StatusListFor::Clockferry);
}

}  // namespace clockferry
