/*
 * Handles showing and changing the employee number column from the command line. The typed text is
 * first resolved to a column, then the program's own store callback decides whether and how the
 * write happens, and only a completed store leads on to the printed line. That line is built by
 * reading the settings file again. Refusals and exceptions become a message through the host and
 * an exit status.
 */
#include "common/EmployeeFieldCommand.h"

#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunHost.h"
#include "platform/IniFile.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace common {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for a negative char, which a byte above 127
        // can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Two digits at most, so the sum cannot overflow. The range is left to the caller: "0" gives 0,
// "99" gives 99 and "07" gives 7.
std::optional<int> fieldNumber(std::string_view text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

std::optional<EmployeeColumn> employeeColumnArgument(std::string_view text) {
    // A text of one or two digits is settled here, without a look at the names: "7" becomes index
    // 6, while "0" (index -1) and "21" (index 20) give nothing.
    if (const std::optional<int> number = fieldNumber(text)) return EmployeeColumn::atIndex(*number - 1);
    const auto& fields = employeeNumberFields();
    for (int i = 0; i < kEmployeeNumberFieldCount; ++i) {
        if (sameIgnoringCase(text, fields[i].columnName) || sameIgnoringCase(text, fields[i].label))
            return EmployeeColumn::atIndex(i);
    }
    return std::nullopt;
}

std::string formatEmployeeFieldLine(const std::string& settingsPath) {
    const platform::IniFile ini(settingsPath);
    const std::string where =
        "\"" + settingsPath + "\" [" + kEmployeeNumberFieldSection + "] " + kEmployeeNumberFieldKey;
    // Asked separately because the read below falls back to the default name, which alone cannot
    // tell a stored first column from a missing key.
    const bool stored = ini.keyExists(kEmployeeNumberFieldSection, kEmployeeNumberFieldKey);
    const std::string name = readEmployeeNumberField(ini);
    std::string line = "Employee number field: ";
    // The stored name must match exactly, letter case included, although the command's argument
    // may be typed in any case.
    if (const std::optional<EmployeeColumn> column = EmployeeColumn::named(name))
        line += column->name() + " (" + column->label() + ")";
    else
        line += "\"" + name + "\" (none of sFieldValue1 to sFieldValue20: a run refuses it)";
    line += stored ? " (stored in " + where + ")" : " (the default; no " + where + ")";
    return line + "\n";
}

int employeeFieldCommand(const std::string& program, const std::string& settingsPath,
                         const std::optional<std::string>& field, const EmployeeFieldStore& store) {
    ConsoleHost<RunHost> host(program);
    try {
        if (field) {
            const std::optional<EmployeeColumn> column = employeeColumnArgument(*field);
            if (!column) {
                host.showError("\"" + *field +
                               "\" is no employee number field: give sFieldValue1 to sFieldValue20, its label "
                               "Custom Field 1 to Custom Field 20, or its number 1 to 20." +
                               kEmployeeFieldUnchanged);
                return kExitRefusedSettings;
            }
            // The lambda holds references to this block's column and to the path, so store must
            // call it before returning and not keep it.
            const int status = store(host, [&] { writeEmployeeNumberField(settingsPath, *column); });
            if (status != kExitCompleted) return status;
        }
        std::fputs(formatEmployeeFieldLine(settingsPath).c_str(), stdout);
        return kExitCompleted;
    } catch (const platform::IniWriteError& e) {
        host.showError(std::string(e.what()) + "." + kEmployeeFieldUnchanged);
        return kExitFileNotWritable;
    } catch (const std::exception& e) {
        host.showError(std::string(e.what()) + (field ? kEmployeeFieldUnchanged : ""));
        return kExitFailed;
    }
}

}  // namespace common
