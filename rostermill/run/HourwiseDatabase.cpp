/*
 * Opens the Firebird connection with values looked up by name in the parameter lines.
 */
#include "rostermill/run/HourwiseDatabase.h"

#include "platform/firebird/FirebirdError.h"

namespace rostermill {

std::string HourwiseDatabase::paramValue(const std::string& name) const {
    for (const auto& line : Params) {
        const auto equals = line.find('=');
        // The whole text before the first "=" must equal name; later ones belong to the value, so
        // "PASSWORD=a=b" gives "a=b".
        if (equals != std::string::npos && line.compare(0, equals, name) == 0) return line.substr(equals + 1);
    }
    return {};
}

void HourwiseDatabase::Open() {
    platform::FirebirdLocation location;
    location.service = paramValue("SERVER NAME");
    location.user = paramValue("USER NAME");
    location.password = platform::Secret(std::string(paramValue("PASSWORD")));
    location.charset = "NONE";
    database_.open(location);
}

}  // namespace rostermill
