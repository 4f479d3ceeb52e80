#pragma once
// The project's own programs as the tests start them: found where the build put them (or
// in $CLOCKFERRY_BIN_DIR), and copied into a program folder of the test's own, since each
// program keeps its settings beside its executable with links resolved.
#include <string>
#include <vector>

namespace testing_support {

// The built program's path, e.g. builtProgram("Clockferry").
std::string builtProgram(const std::string& name);

// Copies the named programs into folder (created when missing); false, with nothing
// copied, when one of them is not built.
bool installPrograms(const std::string& folder, const std::vector<std::string>& names);

}  // namespace testing_support
