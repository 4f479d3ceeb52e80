#pragma once
// Message boxes for a program that runs where nobody can click: without a display every box
// becomes a line on standard error and in the system log, with its kind and its text
// (passwords masked), and nothing waits. Information is taken as read; a question gets its
// safe answer, the one that loses nothing: No ("Cancel Export ?" keeps exporting, a close
// question keeps the program running).
#include "ui/MessageBoxes.h"

#include <string>

namespace ui {

class HeadlessMessageBoxes final : public MessageBoxes {
public:
    explicit HeadlessMessageBoxes(std::string program) : program_(std::move(program)) {}

    void error(const std::string& text) override;
    void information(const std::string& text) override;
    bool question(const std::string& text) override;

private:
    std::string program_;
};

// True when the program has no display to show a window on (the offscreen or minimal
// platform, as set for a scheduled run). Call it once QApplication exists.
bool runsWithoutDisplay();

}  // namespace ui
