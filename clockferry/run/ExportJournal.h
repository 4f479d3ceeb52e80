#pragma once
// Exactly once: the lines of an export run and its new "Last ID" become durable together.
//
// Before the first line, a journal beside the settings file records the clock file, its
// length before the run (or that there was none) and "Last ID" before the run. When every
// line is on disk the journal is rewritten with the new "Last ID" (prepared); the run then
// stores "Last ID" (for an export of new clockings: the moment the run counts as done) and
// removes the journal. Whatever stops a run, the journal left on disk says what to do at
// the next start, under the run lock:
//   - begun, or prepared but "Last ID" still the old value (or a date range): roll back,
//     the clock file cut back to its old length (or removed when the run created it);
//   - prepared with the new "Last ID" already stored: the run was complete; only the
//     journal goes.
// Every write here is synced before the next one starts, so a power cut behaves as a kill.
//
// A journal is only a record of what this program did, so a recovery acts on the clock file
// only when everything still agrees with it: the file is the one the settings beside the
// journal name, it is the same file (device and inode) the run wrote to, and it is at least
// as long as it was before the run. Anything else (a journal copied from elsewhere or
// edited by hand, a clock file replaced or cut by someone else meanwhile) is refused with
// both files left as they are, so that no file is ever cut or removed on a stale word.
#include "clockferry/run/ClockFile.h"
#include "clockferry/run/EventQuery.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace clockferry {

// The journal's file: the settings file's path, links followed, with ".journal" added.
std::string journalPathFor(const std::string& settingsPath);

struct ExportJournal {
    std::string clockFilePath;
    bool clockFileExisted = true;
    // Which file the run wrote to; a recovery touches no other.
    std::uint64_t clockFileDevice = 0;
    std::uint64_t clockFileInode = 0;
    std::uint64_t lengthBefore = 0;
    ExportKind kind = ExportKind::NewClockings;
    std::uint32_t lastIdBefore = 0;
    // Set once every line is on disk.
    std::optional<std::uint32_t> lastIdAfter;
    std::optional<std::uint64_t> lengthAfter;
};

// The journal left by a run, or nothing. Throws std::runtime_error naming the file when it
// exists but cannot be read or makes no sense (a journal is written atomically, so only a
// hand-edit or a failing disk can leave it so).
std::optional<ExportJournal> readExportJournal(const std::string& settingsPath);

enum class ExportRecovery {
    NothingToDo,  // no journal
    RolledBack,   // an unfinished run was undone
    Completed,    // the run had finished; its journal was left over
};

// Brings the clock file and "Last ID" to the state of a finished or an undone run; call it
// only while holding the run lock. Throws std::runtime_error (naming the file and the
// reason) when the clock file cannot be cut back, or when it is not the file the journal
// recorded (see above); the journal then stays for the next try or for someone to check.
ExportRecovery recoverUnfinishedExport(const std::string& settingsPath);

// One run's writes to the clock file, committed together with "Last ID" or not at all.
class ExportTransaction {
public:
    // Writes the journal, then opens the clock file for appending (creating it when missing).
    // Throws when either cannot be done; nothing of the run is on disk then but the journal,
    // which a later recovery undoes.
    ExportTransaction(std::string settingsPath, const std::string& clockFilePath, ExportKind kind,
                      std::uint32_t lastIdBefore);
    // Without commit(): the clock file goes back to what it was and the journal is removed.
    ~ExportTransaction();
    ExportTransaction(const ExportTransaction&) = delete;
    ExportTransaction& operator=(const ExportTransaction&) = delete;

    ClockFile& clockFile() { return *clockFile_; }

    // Every line on disk, the journal prepared, then (new clockings) "Last ID" stored, the
    // journal removed and the clock file closed. lastLogId is the log number of the run's last
    // row, nothing when it read none. Returns "Last ID" after the run: that number for new
    // clockings, the old "Last ID" when no row was read or for a date range. Throws when a
    // write fails; the run is then undone as if commit() had never been called.
    std::uint32_t commit(std::optional<std::uint32_t> lastLogId);
    // Undoes the run now (a cancel); reporting nothing.
    void rollBack() noexcept;

private:
    std::string settingsPath_;
    ExportJournal journal_;
    std::unique_ptr<ClockFile> clockFile_;
    bool finished_ = false;
};

}  // namespace clockferry
