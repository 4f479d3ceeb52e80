#pragma once
// Starting another program without a shell, so that blanks or shell characters in a path
// or a setting can never change what runs. The child is not waited for and leaves no
// zombie; a program that cannot be started is not reported: the callers never look.
#include <string>
#include <vector>

namespace platform {

void startProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace platform
