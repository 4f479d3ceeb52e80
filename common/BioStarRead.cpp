/*
 * Runs a query's open() with a wait callback that keeps the window current and decides at every
 * call whether the read goes on. When the callback answers false it has first noted why, and that
 * reason becomes the early outcome; a read that completes gives no outcome at all.
 */
#include "common/BioStarRead.h"

#include "common/EventPumpPacing.h"
#include "platform/Termination.h"
#include "platform/odbc/OdbcQuery.h"

namespace common {

std::string bioStarReadingText(const std::string& what, std::int64_t rowsRead) {
    std::string text = "Reading " + what + " ...";
    // No number is shown before the first row: 0 gives "Reading events ...", 250 gives "Reading
    // events ... 250".
    if (rowsRead > 0) text += " " + std::to_string(rowsRead);
    return text;
}

std::optional<RunOutcome> readFromBioStar(platform::OdbcQuery& query, RunHost& host, bool& cancelRequested,
                                          const std::string& cancelQuestion, const std::string& what) {
    std::optional<RunOutcome> stoppedAs;
    const auto goOn = [&](std::int64_t rowsRead) {
        host.showBioStarReading(bioStarReadingText(what, rowsRead));
        // Events are pumped before the two stop conditions are looked at, so a click handled here
        // is answered in the same round.
        host.processEvents();
        if (platform::terminationRequested()) {
            stoppedAs = RunOutcome::Interrupted;
            return false;
        }
        if (cancelRequested) {
            // The read goes on while the question waits for its answer.
            if (host.askYesNo(cancelQuestion)) {
                stoppedAs = RunOutcome::Cancelled;
                return false;
            }
            // A declined cancel must lower the caller's flag, or the question would come back at
            // the next round.
            cancelRequested = false;
        }
        return true;
    };
    bool answered = false;
    try {
        answered = query.open({kEventPumpInterval, goOn});
    } catch (...) {
        host.bioStarReadingStopped();
        throw;
    }
    if (answered) return std::nullopt;
    host.bioStarReadingStopped();
    // A read that ended unanswered without a noted reason counts as Cancelled, so the caller never
    // takes it for an open query.
    return stoppedAs ? stoppedAs : RunOutcome::Cancelled;
}

}  // namespace common
