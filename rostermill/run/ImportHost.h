#pragma once
// What the import run needs from Rostermill's main window. The window implements it with
// its controls; tests implement it with a scripted host that records what was shown and
// answers the questions.
#include "common/MessageSink.h"

#include <cstdint>
#include <string>

namespace rostermill {

class ImportHost : public common::MessageSink {
public:
    // Label1 ("Records to process = 12").
    virtual void setRecordsLabel(const std::string& text) = 0;
    // Gauge1, the progress bar.
    virtual void setProgressMaximum(std::int64_t maximum) = 0;
    virtual void setProgressPosition(std::int64_t position) = 0;
    // Memo1: one more line at its end.
    virtual void addMemoLine(const std::string& line) = 0;
    // SpeedButton1, "&Merge".
    virtual void setMergeEnabled(bool enabled) = 0;
    // SpeedButton2 takes the caption "&Close" and SpeedButton3's glyph, and is enabled.
    virtual void showCloseButton() = 0;
    // The mouse cursor back to the default arrow.
    virtual void restoreCursor() = 0;
    // Handle all pending window events once (clicks, the menu, repainting).
    virtual void processEvents() = 0;
    // The default system beep.
    virtual void beep() = 0;
    // Block for this long without handling events (tests return at once).
    virtual void sleepMilliseconds(int milliseconds) = 0;

    // Modal boxes: showError (from MessageSink) with an error icon and OK; information
    // with OK; a question with Yes and No, true for Yes.
    virtual void showInformation(const std::string& text) = 0;
    virtual bool askYesNo(const std::string& text) = 0;

    // Close the main window, which ends the program (the end of an AUTO run).
    virtual void closeMainWindow() = 0;
};

}  // namespace rostermill
