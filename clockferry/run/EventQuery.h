#pragma once
// The statement of the export query, and the check that the settings it is built from can
// enter it only in the form it allows: event codes and reader numbers as whole decimal
// numbers, the employee-number column as one of the twenty custom-info columns.
#include <optional>
#include <string>
#include <vector>

namespace clockferry {

enum class ExportKind {
    NewClockings,  // events after "Last ID", by log number (parameter LASTID)
    DateRange,     // events from FromDate to ToDate, both 00:00:00, by time
};

inline constexpr const char* kLastIdParameter = "LASTID";
inline constexpr const char* kFromDateParameter = "FromDate";
inline constexpr const char* kToDateParameter = "ToDate";

// The statement's lines, in order, without line ends.
std::vector<std::string> EventQueryLines(ExportKind kind, const std::string& employeeColumn,
                                         const std::string& eventCodeList, const std::string& readerList);

// Why the settings cannot enter the statement (a text for an error box naming the setting
// and its value), or nothing when they can. An empty event code list passes: the database
// decides about it. readerNumbers are the keys of the section "Readers", in order.
std::optional<std::string> EventQueryRefusal(const std::string& eventCodeList,
                                             const std::vector<std::string>& readerNumbers,
                                             const std::string& employeeColumn);

}  // namespace clockferry
