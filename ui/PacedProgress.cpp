/*
 * A new position clears shown_ and drawing sets it, so a show() with nothing new to draw returns
 * without touching the bar.
 */
#include "ui/PacedProgress.h"

#include <QProgressBar>

#include <algorithm>
#include <limits>

namespace ui {

namespace {

int clampToInt(std::int64_t value) {
    // Clamped before the cast: 3000000000 becomes 2147483647 instead of wrapping to a negative
    // value.
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

void PacedProgress::setMaximum(std::int64_t maximum) {
    bar_->setMaximum(std::max(1, clampToInt(maximum)));
    show();
}

void PacedProgress::setPosition(std::int64_t position) {
    kept_ = position;
    shown_ = false;
    if (position <= bar_->minimum() || position >= bar_->maximum() || pacing_.due()) show();
}

void PacedProgress::show() {
    if (shown_) return;
    bar_->setValue(clampToInt(kept_));
    shown_ = true;
}

}  // namespace ui
