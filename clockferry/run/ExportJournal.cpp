#include "clockferry/run/ExportJournal.h"

#include "clockferry/run/ExportSettings.h"
#include "platform/AtomicFile.h"
#include "platform/DurableFile.h"
#include "platform/FileStatus.h"
#include "platform/IniFile.h"
#include "platform/StopPoint.h"
#include "platform/TextLines.h"

#include <charconv>
#include <map>
#include <stdexcept>

namespace clockferry {

namespace {

constexpr const char* kNewClockings = "new clockings";
constexpr const char* kDateRange = "date range";

std::string journalText(const ExportJournal& journal) {
    std::string text = "[Export in progress]\n";
    text += "Clock file=" + journal.clockFilePath + "\n";
    text += std::string("Clock file existed=") + (journal.clockFileExisted ? "1" : "0") + "\n";
    text += "Length before=" + std::to_string(journal.lengthBefore) + "\n";
    text += std::string("Kind=") + (journal.kind == ExportKind::NewClockings ? kNewClockings : kDateRange) + "\n";
    text += "Last ID before=" + std::to_string(journal.lastIdBefore) + "\n";
    if (journal.lastIdAfter) text += "Last ID after=" + std::to_string(*journal.lastIdAfter) + "\n";
    if (journal.lengthAfter) text += "Length after=" + std::to_string(*journal.lengthAfter) + "\n";
    return text;
}

template <class Number>
bool parseNumber(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end && !text.empty();
}

[[noreturn]] void unreadable(const std::string& path, const std::string& why) {
    throw std::runtime_error("The unfinished export recorded in \"" + path + "\" cannot be read (" + why +
                             "); the clock file and \"Last ID\" are left as they are until it is removed by hand.");
}

ExportJournal parseJournal(const std::string& path, const std::string& text) {
    std::map<std::string, std::string> values;
    for (const platform::TextLine& line : platform::splitTextLines(text)) {
        const std::size_t equals = line.text.find('=');
        if (equals != std::string::npos) values[line.text.substr(0, equals)] = line.text.substr(equals + 1);
    }
    auto value = [&](const char* key) -> const std::string& {
        const auto found = values.find(key);
        if (found == values.end()) unreadable(path, std::string("no \"") + key + "\"");
        return found->second;
    };
    ExportJournal journal;
    journal.clockFilePath = value("Clock file");
    journal.clockFileExisted = value("Clock file existed") == "1";
    if (!parseNumber(value("Length before"), journal.lengthBefore)) unreadable(path, "\"Length before\"");
    const std::string& kind = value("Kind");
    if (kind == kNewClockings)
        journal.kind = ExportKind::NewClockings;
    else if (kind == kDateRange)
        journal.kind = ExportKind::DateRange;
    else
        unreadable(path, "\"Kind\"");
    if (!parseNumber(value("Last ID before"), journal.lastIdBefore)) unreadable(path, "\"Last ID before\"");
    if (values.count("Last ID after")) {
        std::uint32_t after = 0;
        std::uint64_t length = 0;
        if (!parseNumber(values["Last ID after"], after) || !parseNumber(value("Length after"), length))
            unreadable(path, "\"Last ID after\"");
        journal.lastIdAfter = after;
        journal.lengthAfter = length;
    }
    if (journal.clockFilePath.empty()) unreadable(path, "no clock file");
    return journal;
}

void writeJournal(const std::string& settingsPath, const ExportJournal& journal) {
    platform::writeFileAtomically(journalPathFor(settingsPath), journalText(journal));
}

// "Last ID" as stored now, to tell whether a prepared run got as far as storing it.
std::optional<std::uint32_t> storedLastId(const std::string& settingsPath) {
    const platform::IniFile ini(settingsPath);
    return lastIdFromText(ini.readString(settings::kDataFileSection, settings::kLastIdKey, "0"));
}

void undo(const ExportJournal& journal) {
    if (journal.clockFileExisted)
        platform::cutFileBack(journal.clockFilePath, journal.lengthBefore);
    else
        platform::removeFileDurably(journal.clockFilePath);
}

}  // namespace

std::string journalPathFor(const std::string& settingsPath) {
    return platform::canonicalPath(settingsPath) + ".journal";
}

std::optional<ExportJournal> readExportJournal(const std::string& settingsPath) {
    const std::string path = journalPathFor(settingsPath);
    std::string text;
    try {
        if (!platform::readWholeFile(path, text)) return std::nullopt;
    } catch (const std::runtime_error& e) {
        unreadable(path, e.what());
    }
    return parseJournal(path, text);
}

ExportRecovery recoverUnfinishedExport(const std::string& settingsPath) {
    const std::optional<ExportJournal> journal = readExportJournal(settingsPath);
    if (!journal) return ExportRecovery::NothingToDo;
    const bool completed = journal->kind == ExportKind::NewClockings && journal->lastIdAfter &&
                           storedLastId(settingsPath) == journal->lastIdAfter;
    if (!completed) undo(*journal);
    platform::removeFileDurably(journalPathFor(settingsPath));
    return completed ? ExportRecovery::Completed : ExportRecovery::RolledBack;
}

ExportTransaction::ExportTransaction(std::string settingsPath, const std::string& clockFilePath, ExportKind kind,
                                     std::uint32_t lastIdBefore)
    : settingsPath_(std::move(settingsPath)) {
    journal_.clockFilePath = clockFilePath;
    journal_.kind = kind;
    journal_.lastIdBefore = lastIdBefore;
    const platform::FileKind before = platform::fileKind(clockFilePath);
    journal_.clockFileExisted = before != platform::FileKind::Missing;
    if (journal_.clockFileExisted) {
        // The file as it is now is what a rollback restores.
        clockFile_ = std::make_unique<ClockFile>(clockFilePath);
        journal_.lengthBefore = clockFile_->length();
        writeJournal(settingsPath_, journal_);
    } else {
        // Recorded before the file exists, so that a crash right after creating it removes it.
        writeJournal(settingsPath_, journal_);
        try {
            clockFile_ = std::make_unique<ClockFile>(clockFilePath);
        } catch (...) {
            platform::removeFileDurably(journalPathFor(settingsPath_));
            throw;
        }
    }
    platform::stopPoint("export-begun");
}

ExportTransaction::~ExportTransaction() { rollBack(); }

void ExportTransaction::commit(std::optional<std::uint32_t> lastIdAfter) {
    try {
        clockFile_->sync();
        platform::stopPoint("export-lines-synced");
        journal_.lastIdAfter = lastIdAfter.value_or(journal_.lastIdBefore);
        journal_.lengthAfter = clockFile_->length();
        writeJournal(settingsPath_, journal_);
        platform::stopPoint("export-prepared");
        if (journal_.kind == ExportKind::NewClockings) writeLastId(settingsPath_, *journal_.lastIdAfter);
    } catch (...) {
        rollBack();
        throw;
    }
    // From here the run is done: the lines and "Last ID" are on disk together. What is
    // left is tidying, which a recovery would finish as well.
    finished_ = true;
    platform::stopPoint("export-last-id-stored");
    clockFile_->closeQuietly();
    platform::removeFileDurably(journalPathFor(settingsPath_));
    platform::stopPoint("export-journal-removed");
}

void ExportTransaction::rollBack() noexcept {
    if (finished_) return;
    finished_ = true;
    clockFile_->closeQuietly();
    try {
        undo(journal_);
        platform::removeFileDurably(journalPathFor(settingsPath_));
    } catch (...) {
        // The journal stays, and the next start (or run) finishes the undoing.
    }
}

}  // namespace clockferry
