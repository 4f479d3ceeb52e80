/*
 * Reads the answer timeout from the [BioStar] section, replaces an out-of-range number with the
 * default, and can write the result back or name the setting for messages.
 */
#include "common/BioStarAnswerTimeout.h"

#include "platform/IniFile.h"

namespace common {

std::chrono::seconds readAnswerTimeout(const platform::IniFile& ini) {
    std::int64_t seconds = ini.readInteger(kBioStarSection, kAnswerTimeoutKey, kDefaultAnswerTimeoutSeconds);
    // 0 and 86400 pass unchanged; -1 and 86401 both become 120.
    if (seconds < 0 || seconds > kMaximumAnswerTimeoutSeconds) seconds = kDefaultAnswerTimeoutSeconds;
    return std::chrono::seconds(seconds);
}

std::chrono::seconds readAndKeepAnswerTimeout(platform::IniFile& ini) {
    const std::chrono::seconds timeout = readAnswerTimeout(ini);
    ini.writeInteger(kBioStarSection, kAnswerTimeoutKey, timeout.count());
    return timeout;
}

std::string answerTimeoutSettingText(const std::string& settingsPath) {
    return std::string("\"") + kAnswerTimeoutKey + "\" of [" + kBioStarSection + "] in " + settingsPath;
}

}  // namespace common
