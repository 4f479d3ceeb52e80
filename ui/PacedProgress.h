#pragma once
// A run's progress on a bar, drawn by time, not by row. QProgressBar::setValue repaints at
// once whenever the bar moves a pixel and words its text through the locale at every call:
// at a row's cost of a few microseconds, a bar set at every row took a sixth of an export's
// time. The position is kept at every row and put on the bar when the window's events are
// pumped, when it is the first or the last, or once the pump interval has passed.
#include "common/EventPumpPacing.h"

#include <cstdint>

class QProgressBar;

namespace ui {

class PacedProgress {
public:
    explicit PacedProgress(QProgressBar* bar) : bar_(bar) {}

    // The bar's end; a range of 0..0 would be drawn as a busy bar, so it is at least 1.
    void setMaximum(std::int64_t maximum);
    void setPosition(std::int64_t position);
    // Puts the kept position on the bar (before the window's events are pumped).
    void show();

private:
    QProgressBar* bar_;
    std::int64_t kept_ = 0;
    bool shown_ = true;
    common::EventPumpPacing pacing_;
};

}  // namespace ui
