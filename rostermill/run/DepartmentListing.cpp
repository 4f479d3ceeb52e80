/*
 * Converts between the stored department list and what is shown or typed. For display,
 * departmentLines splits the stored text into records and matches them with BioStar's by code, and
 * formatDepartmentLines turns the result into text. For setting, parseDepartmentCodes yields
 * normalised codes, which chosenDepartmentList looks up in BioStar and builds into a stored list.
 * Both directions match through findCode, so leading zeros make no difference.
 */
#include "rostermill/run/DepartmentListing.h"

#include "rostermill/run/DepartmentChoice.h"
#include "rostermill/run/DepartmentList.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>

namespace rostermill {

namespace {

constexpr std::int64_t kHighestCode = 2147483647;

// A code as plain decimal digits (no sign, no blank), within BioStar's range.
std::optional<std::int64_t> codeValue(const std::string& text) {
    // Ten digits is the length of 2147483647 and fits in 64 bits, so the parse below cannot
    // overflow. Leading zeros count towards the length: "00000000003" is refused.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > kHighestCode)
        return std::nullopt;
    // from_chars accepts a minus sign, so "-0" parses to 0 and passes the range test; this line
    // refuses it.
    if (text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return value;
}

// Codes match by their number when both are numbers ("03" is 3), else by their text.
bool sameCode(const std::string& left, const std::string& right) {
    const auto l = codeValue(left);
    const auto r = codeValue(right);
    // A number against a non-number goes on to the text comparison and so differs.
    if (l && r) return *l == *r;
    return left == right;
}

std::vector<DepartmentRecord> storedChoice(const std::string& storedList) {
    // On the heap, since each table holds 1000 entries with strings, a lot for the stack.
    auto pieces = std::make_unique<PieceTable>();
    auto chosen = std::make_unique<DepartmentTable>();
    int pieceCount = 0;
    int chosenCount = 0;
    splitList(*pieces, pieceCount, storedList, kDepartmentSeparator);
    pairDepartments(*chosen, kDepartmentTableSize - 1, chosenCount, *pieces, kDepartmentTableSize - 1, pieceCount);
    return {chosen->begin(), chosen->begin() + chosenCount};
}

// Gives the first match, as a pointer into departments that is valid while the caller's records
// live.
const DepartmentRecord* findCode(std::span<const DepartmentRecord> departments, const std::string& code) {
    for (const DepartmentRecord& department : departments) {
        if (sameCode(department.code, code)) return &department;
    }
    return nullptr;
}

}  // namespace

std::vector<DepartmentLine> departmentLines(std::span<const DepartmentRecord> bioStar, const std::string& storedList) {
    const std::vector<DepartmentRecord> chosen = storedChoice(storedList);
    std::vector<DepartmentLine> lines;
    for (const DepartmentRecord& department : bioStar) {
        const bool isChosen = findCode(chosen, department.code) != nullptr;
        lines.push_back({isChosen, department.code, department.name, true});
    }
    // With 1, 2, 3 in BioStar and 3, 9 stored, the first loop gives 1, 2 and a marked 3; this one
    // adds 9.
    for (const DepartmentRecord& department : chosen) {
        if (!findCode(bioStar, department.code)) lines.push_back({true, department.code, department.name, false});
    }
    return lines;
}

std::string formatDepartmentLines(const std::vector<DepartmentLine>& lines) {
    std::string text;
    for (const DepartmentLine& line : lines) {
        text += (line.chosen ? "* " : "  ") + line.code + " " + line.name;
        if (!line.inBioStar) text += " (not in BioStar)";
        text += "\n";
    }
    return text;
}

DepartmentCodes parseDepartmentCodes(const std::string& text) {
    DepartmentCodes result;
    if (text == kNoDepartments) return result;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // The text after the last comma is a piece too, so "3," ends in an empty piece and is
        // refused, as is an empty text.
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::optional<std::int64_t> value = codeValue(piece);
        if (!value) {
            result.codes.clear();
            result.valid = false;
            result.refused = piece;
            return result;
        }
        const std::string code = std::to_string(*value);
        // to_string has dropped leading zeros, so "7,03,3" gives 7 and 3, in the order typed.
        if (std::find(result.codes.begin(), result.codes.end(), code) == result.codes.end())
            result.codes.push_back(code);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return result;
}

std::string chosenDepartmentList(const std::vector<std::string>& codes, std::span<const DepartmentRecord> bioStar,
                                 std::vector<std::string>& missing) {
    missing.clear();
    std::vector<DepartmentRecord> chosen;
    for (const std::string& code : codes) {
        if (const DepartmentRecord* department = findCode(bioStar, code))
            chosen.push_back({department->code, department->name, 0});
        else
            missing.push_back(code);
    }
    // All or nothing: one unknown code yields no list, and missing tells the caller why.
    if (!missing.empty()) return {};
    std::stable_sort(chosen.begin(), chosen.end(), [](const DepartmentRecord& left, const DepartmentRecord& right) {
        return departmentNameLess(left.name, right.name);
    });
    auto records = std::make_unique<DepartmentTable>();
    const int count = static_cast<int>(std::min<std::size_t>(chosen.size(), kDepartmentTableSize));
    std::copy_n(chosen.begin(), count, records->begin());
    return buildDepartmentList(*records, count);
}

}  // namespace rostermill
