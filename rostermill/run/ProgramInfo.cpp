/*
 * Builds the version caption and the command line help as plain strings, taking the version from
 * the build settings and the exit status list from the shared code.
 */
#include "rostermill/run/ProgramInfo.h"

#include "common/BuildSettings.h"
#include "common/ExitStatus.h"

namespace rostermill {

// The first operand has to be a std::string, because + cannot join two C strings.
std::string versionCaption() { return std::string(kMainCaption) + " V" + CLOCKFERRY_VERSION; }

// The literals up to the + are one string to the compiler, so a new line of help needs its own
// "\n". The exit statuses are appended from the shared list rather than written out here.
std::string commandLineHelp() {
    return "The following parameters can be used with this program.\n"
           "\n"
           "  AUTO   Imports the BioStar users of the chosen departments into the Hourwise\n"
           "         Rerodidi database about one second after the program starts, without\n"
           "         anyone pressing Merge; when the import completes, the program closes.\n"
           "\n"
           "The word may be written in any letter case and counts only as the first parameter.\n"
           "Without it, the import starts with the Merge button and ends with a \"Finished\"\n"
           "message.\n"
           "\n"
           "  --help     print this text and exit\n"
           "  --version  print the program's version caption and exit\n"
           "\n" +
           common::exitStatusHelp(common::StatusListFor::Rostermill);
}

}  // namespace rostermill
