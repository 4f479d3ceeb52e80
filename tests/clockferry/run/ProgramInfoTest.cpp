/*
 * Checks two display texts, the version caption with the tray tip built on it, and the command
 * line help, which has to open with its parameter line and name the words AUTO and TIMED.
 */
#include "clockferry/run/ProgramInfo.h"

#include "common/BuildSettings.h"

#include <gtest/gtest.h>

TEST(ProgramInfo, VersionCaptionCarriesTheBuildVersion) {
    EXPECT_EQ(clockferry::versionCaption(), std::string("BioStar -> Hourwise Rerodidi V") + CLOCKFERRY_VERSION);
    EXPECT_EQ(clockferry::trayToolTip(), clockferry::versionCaption() + "\rRight click for options");
}

TEST(ProgramInfo, HelpBeginsWithTheParameterLineAndNamesBothWords) {
    auto help = clockferry::commandLineHelp();
    EXPECT_EQ(help.rfind("The following parameters can be used with this program.", 0), 0u);
    EXPECT_NE(help.find("AUTO"), std::string::npos);
    EXPECT_NE(help.find("TIMED"), std::string::npos);
}
