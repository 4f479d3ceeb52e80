#pragma once
// "Last ID" set by hand (an administrator's command, a repair): done under the export's own
// lock, after what an unfinished export left behind has been settled as a run settles it,
// so that no run is between its lines and its "Last ID" while the number changes under it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clockferry {

// A "Last ID" as an administrator types it: decimal digits only, from 0 to 4294967295
// (no sign, no blanks, no hexadecimal), or nothing.
std::optional<std::uint32_t> lastIdArgument(std::string_view text);

struct LastIdChange {
    enum class Result {
        Stored,
        Locked,      // another export holds the lock; holder names it
        LockFailed,  // the lock file could not be taken; holder gives the system's reason
    };
    Result result = Result::Stored;
    std::string holder;
    std::string before;  // "Last ID" as it was stored after settling (the default "0" when missing)
    std::uint32_t after = 0;
};

// Takes the run lock without waiting, settles an unfinished export, then stores lastId.
// Throws std::runtime_error naming the file when the settling or the write fails
// (platform::IniWriteError for the write); nothing is stored then.
LastIdChange changeLastId(const std::string& settingsPath, std::uint32_t lastId);

}  // namespace clockferry
