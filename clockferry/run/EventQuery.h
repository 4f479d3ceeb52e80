#pragma once
// The statement of the export query, and the check that the settings it is built from can
// enter it only in the form it allows: event codes and reader numbers as whole decimal
// numbers, the employee-number column as one of the twenty custom-info columns.
#include "common/EmployeeNumberFields.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clockferry {

enum class ExportKind {
    NewClockings,  // events after "Last ID", by log number
    DateRange,     // events from the first to the last day, both at 00:00:00, by time
};

// A named parameter of the statement: the name its value is bound to, and the marker that
// places it in the text, so that the two can never be spelt apart.
struct QueryParameter {
    std::string_view name;
    std::string marker() const { return ":" + std::string(name); }
};
inline constexpr QueryParameter kLastIdParameter{"LASTID"};
inline constexpr QueryParameter kFromDateParameter{"FromDate"};
inline constexpr QueryParameter kToDateParameter{"ToDate"};

// The settings the statement is made of, each in the one form it may take.
struct EventQuerySettings {
    std::string eventCodeList;  // whole decimal numbers joined by ","
    std::string readerList;     // whole decimal numbers joined by ","
    common::EmployeeColumn employeeColumn;
};

// Checks the settings as stored: the event code list, the reader numbers of the section
// "Readers" in order, and the stored column name. The settings for the statement, or the
// text of an error box naming the setting and its value.
struct EventQueryCheck {
    std::optional<EventQuerySettings> settings;
    std::string refusal;
};
EventQueryCheck checkEventQuerySettings(const std::string& eventCodeList, const std::vector<std::string>& readerNumbers,
                                        const std::string& employeeColumnName);

// The statement's lines, in order, without line ends.
std::vector<std::string> eventQueryLines(ExportKind kind, const EventQuerySettings& settings);

}  // namespace clockferry
