#include "common/BioStarAnswerTimeout.h"

#include "platform/IniFile.h"

namespace common {

std::chrono::seconds readAndKeepAnswerTimeout(platform::IniFile& ini) {
    std::int64_t seconds = ini.readInteger(kBioStarSection, kAnswerTimeoutKey, kDefaultAnswerTimeoutSeconds);
    if (seconds < 0 || seconds > kMaximumAnswerTimeoutSeconds) seconds = kDefaultAnswerTimeoutSeconds;
    ini.writeInteger(kBioStarSection, kAnswerTimeoutKey, seconds);
    return std::chrono::seconds(seconds);
}

std::string answerTimeoutSettingText(const std::string& settingsPath) {
    return std::string("\"") + kAnswerTimeoutKey + "\" of [" + kBioStarSection + "] in " + settingsPath;
}

}  // namespace common
