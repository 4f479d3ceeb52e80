#include "clockferry/run/EventQuery.h"

#include "clockferry/run/ExportSettings.h"
#include "common/EmployeeNumberFields.h"

#include <string_view>

namespace clockferry {

namespace {

// Digits only, and few enough that every database reads them as a whole number.
bool isWholeDecimalNumber(std::string_view text) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> EventQueryLines(ExportKind kind, const std::string& employeeColumn,
                                         const std::string& eventCodeList, const std::string& readerList) {
    std::vector<std::string> lines{
        "SELECT E.nEventLogIdn, E.nDateTime, E.nReaderIdn, E.nUserID, E.nEventIdn, E.nTNAEvent," + employeeColumn,
        "FROM TB_USER INNER JOIN",
        "TB_USER_CUSTOMINFO AS C ON TB_USER.nUserIdn = C.nUserIdn INNER JOIN",
        "TB_EVENT_LOG AS E ON TB_USER.sUserID = E.nUserID",
        " where (nEventIdn IN(" + eventCodeList + ")) AND ",
        " (nReaderIdn IN (" + readerList + ")) AND ",
    };
    if (kind == ExportKind::NewClockings) {
        lines.emplace_back(" (nEventLogIdn > :LASTID)");
        lines.emplace_back("  ORDER BY nEventLogIdn");
    } else {
        lines.emplace_back(" (nDateTime >=:FromDate) AND  (nDateTime <=:ToDate) ");
        lines.emplace_back("  ORDER BY nDateTime");
    }
    return lines;
}

std::optional<std::string> EventQueryRefusal(const std::string& eventCodeList,
                                             const std::vector<std::string>& readerNumbers,
                                             const std::string& employeeColumn) {
    if (!eventCodeList.empty()) {
        std::size_t start = 0;
        while (true) {
            std::size_t comma = eventCodeList.find(',', start);
            std::string_view code(eventCodeList.data() + start,
                                  (comma == std::string::npos ? eventCodeList.size() : comma) - start);
            if (!isWholeDecimalNumber(code)) {
                return std::string("The setting \"") + settings::kEventsToProcessKey + "\" holds \"" + eventCodeList +
                       "\": event codes must be whole decimal numbers separated by \",\".";
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    for (const auto& number : readerNumbers) {
        if (!isWholeDecimalNumber(number)) {
            return std::string("The section \"") + settings::kReadersSection + "\" holds the reader number \"" +
                   number + "\": reader numbers must be whole decimal numbers.";
        }
    }
    if (common::FindEmployeeNumberField(employeeColumn) < 0) {
        return std::string("The setting \"") + settings::kEmployeeNumberFieldNameKey + "\" holds \"" + employeeColumn +
               "\": it must be one of sFieldValue1 to sFieldValue20.";
    }
    return std::nullopt;
}

}  // namespace clockferry
