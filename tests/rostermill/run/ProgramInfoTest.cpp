// What Rostermill says about itself and how it reads its run-mode word.
#include <gtest/gtest.h>

#include "common/BuildSettings.h"
#include "rostermill/run/ProgramInfo.h"

namespace {

TEST(RostermillProgramInfo, VersionCaptionCarriesTheBuildVersion) {
    EXPECT_EQ(rostermill::versionCaption(), std::string("BioStar MSSQL -> Hourwise Rerodidi V") + CLOCKFERRY_VERSION);
}

TEST(RostermillProgramInfo, HelpExplainsAuto) {
    const auto help = rostermill::commandLineHelp();
    EXPECT_EQ(help.rfind("The following parameters can be used with this program.", 0), 0u);
    EXPECT_NE(help.find("AUTO"), std::string::npos);
    EXPECT_EQ(help.find("TIMED"), std::string::npos) << "Rostermill has no timed mode";
}

}  // namespace
