#pragma once
// What a run of either program needs from whatever shows it: a main window, a command-line
// program, or a test's scripted host. Each program's host adds what only its run needs
// (clockferry::ExportHost, rostermill::ImportHost).
#include "common/MessageSink.h"

#include <cstdint>
#include <string>

namespace common {

class RunHost : public MessageSink {
public:
    // The line above the progress bar ("Records to process = 12").
    virtual void setRecordsLabel(const std::string& text) = 0;
    // The progress bar.
    virtual void setProgressMaximum(std::int64_t maximum) = 0;
    virtual void setProgressPosition(std::int64_t position) = 0;
    // The run has sent its statement to BioStar and waits for the whole answer, which ends
    // with the progress maximum (or the run's end).
    virtual void awaitingBioStarAnswer() {}
    // While the answer is awaited, what is being read ("Reading events ... 120000"): a window
    // shows it in place of the last run's figures. Called right before every event pump of
    // the wait (processEvents), every common::kEventPumpInterval.
    virtual void showBioStarReading(const std::string&) {}
    // The wait ended without the answer (a cancel, the program told to end, BioStar's error):
    // a window puts back what it showed before the first showBioStarReading.
    virtual void bioStarReadingStopped() {}
    // The button that starts a run ("&Convert Data", "&Merge").
    virtual void setStartEnabled(bool enabled) = 0;
    // The Cancel button becomes "&Close", with the close picture, and is enabled.
    virtual void showCloseButton() = 0;
    // Handle all pending window events once (clicks, timer ticks, the menu, repainting).
    virtual void processEvents() = 0;
    // The same, called at every row: a window handles its events only when the last time is
    // common::kEventPumpInterval ago (a look at the clock, not a poll of the display, per row).
    virtual void processEventsWhenDue() { processEvents(); }

    // Modal boxes: showError (from MessageSink) with an error icon and OK; information with
    // OK; a question with Yes and No, true for Yes.
    virtual void showInformation(const std::string& text) = 0;
    virtual bool askYesNo(const std::string& text) = 0;

    // Close the main window, which ends the program (the end of an AUTO run). A window
    // closes once the run has returned.
    virtual void closeMainWindow() = 0;
};

}  // namespace common
