/*
 * Makes the lines added to the clock file and the new "Last ID" stand or fall together. An
 * ExportTransaction records the state before the export in a journal, commit adds the state after
 * it, stores "Last ID" and removes the journal, and a transaction dropped earlier is rolled back.
 * If the process dies in between, recoverUnfinishedExport reads the journal and either keeps the
 * lines or takes them back. It must therefore run before a new transaction is begun, which would
 * write over the journal.
 */
#include "clockferry/run/ExportJournal.h"

#include "clockferry/run/ExportSettings.h"
#include "platform/AtomicFile.h"
#include "platform/DurableFile.h"
#include "platform/FileStatus.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/StopPoint.h"

#include <charconv>
#include <stdexcept>

namespace clockferry {

namespace {

constexpr const char* kNewClockings = "new clockings";
constexpr const char* kDateRange = "date range";

constexpr const char* kJournalSection = "Export in progress";

std::string journalText(const ExportJournal& journal) {
    std::string text = std::string("[") + kJournalSection + "]\n";
    text += "Clock file=" + journal.clockFilePath + "\n";
    text += std::string("Clock file existed=") + (journal.clockFileExisted ? "1" : "0") + "\n";
    text += "Clock file device=" + std::to_string(journal.clockFileDevice) + "\n";
    text += "Clock file inode=" + std::to_string(journal.clockFileInode) + "\n";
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
    // The whole text has to be one number in range: "12x" leaves a rest, "abc" gives an error and
    // 4294967296 overflows a 32-bit value, so each of these is refused.
    return error == std::errc() && last == end && !text.empty();
}

[[noreturn]] void unreadable(const std::string& path, const std::string& why) {
    throw std::runtime_error("The unfinished export recorded in \"" + path + "\" cannot be read (" + why +
                             "); the clock file and \"Last ID\" are left as they are until it is removed by hand.");
}

ExportJournal parseJournal(const std::string& path, const std::string& text) {
    const platform::IniDocument document(text);
    auto value = [&](const char* key) -> std::string {
        std::optional<std::string> found = document.find(kJournalSection, key);
        if (!found) unreadable(path, std::string("no \"") + key + "\"");
        return *found;
    };
    ExportJournal journal;
    journal.clockFilePath = value("Clock file");
    journal.clockFileExisted = value("Clock file existed") == "1";
    if (!parseNumber(value("Clock file device"), journal.clockFileDevice) ||
        !parseNumber(value("Clock file inode"), journal.clockFileInode)) {
        unreadable(path, "\"Clock file device\" or \"Clock file inode\"");
    }
    if (!parseNumber(value("Length before"), journal.lengthBefore)) unreadable(path, "\"Length before\"");
    const std::string kind = value("Kind");
    if (kind == kNewClockings)
        journal.kind = ExportKind::NewClockings;
    else if (kind == kDateRange)
        journal.kind = ExportKind::DateRange;
    else
        unreadable(path, "\"Kind\"");
    if (!parseNumber(value("Last ID before"), journal.lastIdBefore)) unreadable(path, "\"Last ID before\"");
    // commit writes these two values together, so "Last ID after" without a readable "Length
    // after" is refused. When "Last ID after" is missing, the run stopped before commit had
    // prepared its end, and both fields stay unset.
    if (const std::optional<std::string> lastIdAfter = document.find(kJournalSection, "Last ID after")) {
        std::uint32_t after = 0;
        std::uint64_t length = 0;
        if (!parseNumber(*lastIdAfter, after) || !parseNumber(value("Length after"), length))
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

[[noreturn]] void refuseToTouch(const std::string& settingsPath, const ExportJournal& journal, const std::string& why) {
    throw std::runtime_error("The unfinished export recorded in \"" + journalPathFor(settingsPath) +
                             "\" names the clock file \"" + journal.clockFilePath + "\", " + why +
                             ". Nothing was changed. Check that clock file for lines of an export that did not "
                             "finish, then remove the journal by hand.");
}

// The clock file the settings beside the journal name now, as a run would read it.
std::string configuredClockFilePath(const std::string& settingsPath) {
    // The default path is built from a folder ending in a slash: "/data" becomes "/data/", while
    // the root folder already ends in one and is passed unchanged.
    const std::string folder = platform::parentFolder(settingsPath);
    return platform::IniFile(settingsPath)
        .readString(settings::kOutputFileSection, settings::kPathKey,
                    settings::defaultClockFilePath(folder == "/" ? folder : folder + "/"));
}

// The journal is acted on only while it still describes the clock file as it stands. False
// when the clock file is gone (taken away after the run stopped): nothing is left to undo.
bool checkJournalMatches(const std::string& settingsPath, const ExportJournal& journal) {
    const std::string configured = configuredClockFilePath(settingsPath);
    if (platform::canonicalPath(journal.clockFilePath) != platform::canonicalPath(configured)) {
        refuseToTouch(settingsPath, journal, "which is not the clock file its settings name (\"" + configured + "\")");
    }
    int systemError = 0;
    const std::optional<platform::FileIdentity> identity = platform::fileIdentity(journal.clockFilePath, &systemError);
    // Only a file that is truly missing lets the recovery go on to drop the journal. A file that
    // exists but cannot be examined, or is not a regular file, is refused, and the journal stays.
    if (!identity) {
        if (platform::fileKind(journal.clockFilePath) == platform::FileKind::Missing) return false;
        refuseToTouch(settingsPath, journal,
                      systemError ? "which cannot be looked at (" + platform::systemErrorText(systemError) + ")"
                                  : std::string("which is not a regular file"));
    }
    // The path may be the same while the file behind it was replaced; cutting or deleting the
    // newcomer would destroy lines that export never wrote.
    if (identity->device != journal.clockFileDevice || identity->inode != journal.clockFileInode) {
        refuseToTouch(settingsPath, journal, "which is no longer the file that export wrote to");
    }
    // A file already below its old length cannot be restored by cutting. The test is left out for
    // a file the export made, because that one is removed whole.
    if (journal.clockFileExisted && identity->size < journal.lengthBefore) {
        refuseToTouch(settingsPath, journal,
                      "which is shorter (" + std::to_string(identity->size) + " bytes) than before that export (" +
                          std::to_string(journal.lengthBefore) + " bytes)");
    }
    return true;
}

// A file that held 120 bytes before and 200 after the export is cut back to 120. Doing this twice
// gives the same result, so an interrupted recovery can be repeated.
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
        // A journal that cannot be read must not pass for a missing one: a new export would then
        // append behind lines that may still have to be taken back.
        unreadable(path, e.what());
    }
    return parseJournal(path, text);
}

ExportRecovery recoverUnfinishedExport(const std::string& settingsPath) {
    const std::optional<ExportJournal> journal = readExportJournal(settingsPath);
    if (!journal) return ExportRecovery::NothingToDo;
    // The stored "Last ID" tells whether the end was reached. With 500 before and 540 after, a
    // stored 540 keeps the lines and a stored 500 has them undone. An export without rows has 500
    // on both sides and counts as completed, with no lines to take back.
    const bool completed = journal->kind == ExportKind::NewClockings && journal->lastIdAfter &&
                           readLastId(settingsPath) == journal->lastIdAfter;
    if (!completed && checkJournalMatches(settingsPath, *journal)) undo(*journal);
    // Removed last: when the check or the undoing throws, the journal is still there for the next
    // attempt.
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
    // The file is opened (made, when missing) before the journal is written, so that the
    // journal can name the very file; a crash in between leaves at most an empty clock file,
    // which holds no line to repeat. The file as it is now is what a rollback restores.
    clockFile_ = std::make_unique<ClockFile>(clockFilePath);
    journal_.lengthBefore = journal_.clockFileExisted ? clockFile_->length() : 0;
    // Something other than a regular file has no identity to record; a recovery then leaves
    // it alone.
    if (const auto identity = platform::fileIdentity(clockFilePath)) {
        journal_.clockFileDevice = identity->device;
        journal_.clockFileInode = identity->inode;
    }
    // The journal has to be written before the constructor returns, because from then on the
    // caller can add lines that only the journal tells how to undo.
    writeJournal(settingsPath_, journal_);
    platform::stopPoint("export-begun");
}

// Covers a caller that leaves early, for example through an exception; after a commit, finished_
// is set and nothing happens.
ExportTransaction::~ExportTransaction() { rollBack(); }

// The order is the point of this method: lines are synced first, then the journal names the new
// "Last ID", then that ID is stored. Stored any earlier, it could cover rows whose lines were
// lost, and the next export would skip them.
std::uint32_t ExportTransaction::commit(std::optional<std::uint32_t> lastLogId) {
    try {
        clockFile_->sync();
        platform::stopPoint("export-lines-synced");
        // A run that read no row keeps the old "Last ID"; a date range never moves it.
        journal_.lastIdAfter = journal_.kind == ExportKind::NewClockings ? lastLogId.value_or(journal_.lastIdBefore)
                                                                         : journal_.lastIdBefore;
        journal_.lengthAfter = clockFile_->length();
        writeJournal(settingsPath_, journal_);
        platform::stopPoint("export-prepared");
        if (journal_.kind == ExportKind::NewClockings) writeLastId(settingsPath_, *journal_.lastIdAfter);
    } catch (...) {
        // Undone here before the error goes on to the caller; the destructor's later call then
        // finds finished_ set.
        rollBack();
        throw;
    }
    // From here the run is done: the lines and "Last ID" are on disk together. What is
    // left is tidying, which a recovery would finish as well.
    finished_ = true;
    platform::stopPoint("export-last-id-stored");
    clockFile_->closeQuietly();
    // Because finished_ is already set, an exception from here on no longer takes the exported
    // lines back.
    platform::removeFileDurably(journalPathFor(settingsPath_));
    platform::stopPoint("export-journal-removed");
    return *journal_.lastIdAfter;
}

// finished_ is set first so that the undoing is tried once only. The clock file is closed before
// it is cut or deleted, and the journal goes last, after the undoing has succeeded. Nothing may
// escape, since the destructor and commit's error path both call this.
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
