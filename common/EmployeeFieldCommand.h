#pragma once
// `employee-field [--set FIELD]` of both commands: the BioStar column that holds the
// employee number ("Employee Number Field Name" of [System]) shown, or stored as the Employee
// Number Field dialog stores it, and shown again. Each program keeps its own in its own
// settings file; the command changes only that one.
#include "common/EmployeeNumberFields.h"
#include "common/MessageSink.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// A column as an administrator names it: its name ("sFieldValue7"), its label in the dialog
// ("Custom Field 7"), both in any letter case, or its number alone ("7", 1 to 20); nothing
// for anything else.
std::optional<EmployeeColumn> employeeColumnArgument(std::string_view text);

// The stored column, its label and where it comes from, one line; a stored text that names
// none of the columns is shown as it is, with the runs' refusal of it.
std::string formatEmployeeFieldLine(const std::string& settingsPath);

// How a program stores the column: it calls write (which throws platform::IniWriteError
// when the file cannot be written) under whatever its runs need, and returns kExitCompleted
// once written, or the status of a refusal it has told through host.
using EmployeeFieldStore = std::function<int(MessageSink& host, const std::function<void()>& write)>;

// The whole command for program ("Clockferry", "Rostermill"): field, when given, is checked
// (status 2 naming it), stored through store (status 5 naming the file when the write fails)
// and the line shown; without field the line is only shown. The exit status.
int employeeFieldCommand(const std::string& program, const std::string& settingsPath,
                         const std::optional<std::string>& field, const EmployeeFieldStore& store);

// The message a refusal to store ends with.
inline constexpr const char* kEmployeeFieldUnchanged = " The employee number field was not changed.";

}  // namespace common
