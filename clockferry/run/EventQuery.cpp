/*
 * Checks the stored settings and builds the export statement from them as text. Event codes,
 * reader numbers and the column name are joined straight into the statement, so they must have
 * passed checkEventQuerySettings before eventQueryLines uses them. The last ID and the dates enter
 * as named markers instead, and their values are bound to the query separately.
 */
#include "clockferry/run/EventQuery.h"

#include "clockferry/run/ExportSettings.h"
#include "common/StatementValues.h"

namespace clockferry {

namespace {

bool isWholeNumberList(std::string_view list) {
    while (true) {
        const std::size_t comma = list.find(',');
        // When no comma is left, comma is npos and substr takes the whole rest, so the last number
        // is checked before the loop returns.
        if (!common::isWholeDecimalNumber(list.substr(0, comma))) return false;
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace

EventQueryCheck checkEventQuerySettings(const std::string& eventCodeList, const std::vector<std::string>& readerNumbers,
                                        const std::string& employeeColumnName) {
    // An empty list passes, and so does an empty set of readers, which lets a caller check one
    // group of settings alone.
    if (!eventCodeList.empty() && !isWholeNumberList(eventCodeList)) {
        return {std::nullopt, std::string("The setting \"") + settings::kEventsToProcessKey + "\" holds \"" +
                                  eventCodeList + "\": event codes must be whole decimal numbers separated by \",\"."};
    }
    std::string readerList;
    for (const std::string& number : readerNumbers) {
        if (!common::isWholeDecimalNumber(number)) {
            return {std::nullopt, std::string("The section \"") + settings::kReadersSection +
                                      "\" holds the reader number \"" + number +
                                      "\": reader numbers must be whole decimal numbers."};
        }
        if (!readerList.empty()) readerList += ',';
        readerList += number;
    }
    const auto column = common::EmployeeColumn::named(employeeColumnName);
    if (!column) {
        return {std::nullopt, std::string("The setting \"") + common::kEmployeeNumberFieldKey + "\" holds \"" +
                                  employeeColumnName + "\": it must be one of sFieldValue1 to sFieldValue20."};
    }
    return {EventQuerySettings{eventCodeList, readerList, *column}, {}};
}

std::vector<std::string> eventQueryLines(ExportKind kind, const EventQuerySettings& settings) {
    std::vector<std::string> lines{
        "SELECT E.nEventLogIdn, E.nDateTime, E.nReaderIdn, E.nUserID, E.nEventIdn, E.nTNAEvent," +
            settings.employeeColumn.name(),
        "FROM TB_USER INNER JOIN",
        "TB_USER_CUSTOMINFO AS C ON TB_USER.nUserIdn = C.nUserIdn INNER JOIN",
        "TB_EVENT_LOG AS E ON TB_USER.sUserID = E.nUserID",
        " where (nEventIdn IN(" + settings.eventCodeList + ")) AND ",
        " (nReaderIdn IN (" + settings.readerList + ")) AND ",
    };
    // Ordering by log number puts the highest ID in the last row. The comparison is strict: with
    // LASTID bound to 500, row 500 stays out and 501 is the first that can appear.
    if (kind == ExportKind::NewClockings) {
        lines.push_back(" (nEventLogIdn > " + kLastIdParameter.marker() + ")");
        lines.emplace_back("  ORDER BY nEventLogIdn");
    } else {
        lines.push_back(" (nDateTime >=" + kFromDateParameter.marker() +
                        ") AND  (nDateTime <=" + kToDateParameter.marker() + ") ");
        lines.emplace_back("  ORDER BY nDateTime");
    }
    return lines;
}

}  // namespace clockferry
