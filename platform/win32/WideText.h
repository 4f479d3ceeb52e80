#pragma once
// Every text the programs keep is 8-bit, in the system's code page; Windows' own calls take
// UTF-16. These are the one crossing between the two, so that a path or a registry name
// with a site's "é" names the same thing in both worlds.
#include <string>
#include <string_view>

namespace platform {

// The UTF-16 form of an 8-bit text in the active code page (CP_ACP).
std::wstring wideFromCodePage(std::string_view text);

// The 8-bit form, in the active code page, of a UTF-16 text; a character the code page
// cannot hold becomes the code page's default character, as Windows' own A calls do.
std::string codePageFromWide(std::wstring_view text);

// Windows' wording of an error code (GetLastError, a registry call's result), one line.
std::string systemErrorText(unsigned long code);

}  // namespace platform
