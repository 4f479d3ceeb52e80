#pragma once
// "Events to process" set by hand (an administrator's command): the list in the one form the
// export's statement takes, whole decimal numbers joined by ",", the form the Event Codes
// dialog writes; never the empty list, which the export refuses.
#include <string>

namespace clockferry {

// The list as an administrator types it ("43,44" or "43, 44": the blanks around a code go),
// as it is to be stored, or refusal naming the code that is not one.
struct EventCodesArgument {
    std::string codes;
    std::string refusal;
};
EventCodesArgument eventCodesArgument(const std::string& text);

// The stored list and whether it is the default (the key missing), as "Events to process: 43,44
// (stored in "<file>")" or "... (the default; ...)", one line.
std::string formatEventCodesLine(const std::string& settingsPath);

}  // namespace clockferry
