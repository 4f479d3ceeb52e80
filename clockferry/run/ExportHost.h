#pragma once
// What the export run needs from the main window. The window implements it with its
// controls; tests implement it with a scripted host that records what was shown and
// answers the questions.
#include "common/MessageSink.h"

#include <cstdint>
#include <string>

namespace clockferry {

class ExportHost : public common::MessageSink {
public:
    // Label1, the line under the tabs ("Records to process = 12").
    virtual void setRecordsLabel(const std::string& text) = 0;
    // Gauge1, the progress bar.
    virtual void setProgressMaximum(std::int64_t maximum) = 0;
    virtual void setProgressPosition(std::int64_t position) = 0;
    // SpeedButton1, "&Convert Data".
    virtual void setConvertEnabled(bool enabled) = 0;
    // SpeedButton2 takes the caption "&Close" and SpeedButton3's glyph, and is enabled.
    virtual void showCloseButton() = 0;
    // Handle all pending window events once (clicks, timer ticks, repainting).
    virtual void processEvents() = 0;

    // Modal boxes: showError (from MessageSink) with OK; information with OK; a question
    // with Yes and No, true for Yes.
    virtual void showInformation(const std::string& text) = 0;
    virtual bool askYesNo(const std::string& text) = 0;

    // The "Reader setup" menu action (READERSETUP1Click): the reader setup dialog, modally.
    virtual void runReaderSetup() = 0;
    // Ask the main window to close (the end of an AUTO run).
    virtual void closeMainWindow() = 0;
    // Set the countdown to this many seconds and start the countdown timer (TIMED).
    virtual void startCountdown(std::int64_t seconds) = 0;
};

}  // namespace clockferry
