#include "common/ProgressReporter.h"

#include "common/ProgressText.h"

#include <cstdlib>
#include <string>

namespace common {

namespace {

constexpr long kLongestTestInterval = 3600;

}  // namespace

ProgressReporter::ProgressReporter(ProgressOutput& output, bool onTerminal, Now now,
                                   std::chrono::milliseconds logInterval)
    : output_(output), onTerminal_(onTerminal), now_(std::move(now)), interval_(logInterval) {
    phaseStart_ = now_();
    // Where nobody watches, the lines count from the run's start: a run shorter than one
    // interval logs nothing, however its time splits between the wait and the rows.
    nextDue_ = phaseStart_ + interval_;
}

void ProgressReporter::waitingForBioStar() {
    if (phase_ == Phase::Finished) return;
    phase_ = Phase::Waiting;
    phaseStart_ = now_();
    if (onTerminal_) nextDue_ = phaseStart_ + kWaitShownAfter;
}

void ProgressReporter::tick() {
    if (phase_ != Phase::Waiting) return;
    const Clock::time_point now = now_();
    // A wait that has just begun says nothing yet, even when a log line is due.
    if (now >= nextDue_ && now - phaseStart_ >= kWaitShownAfter) showWaiting(now);
}

void ProgressReporter::setMaximum(std::int64_t maximum) {
    if (phase_ == Phase::Finished) return;
    phase_ = Phase::Rows;
    phaseStart_ = now_();
    maximum_ = maximum;
    position_ = 0;
    // A spinner still up gives way to the bar at the next redraw.
    if (onTerminal_) nextDue_ = phaseStart_ + kRedrawInterval;
}

void ProgressReporter::finish() {
    if (onTerminal_ && phase_ != Phase::Finished) output_.clearStatus();
    phase_ = Phase::Finished;
}

void ProgressReporter::showRows(Clock::time_point now) {
    const ProgressFigures figures{position_, maximum_, std::chrono::duration<double>(now - phaseStart_).count()};
    if (onTerminal_)
        output_.showStatus(progressBar(figures, output_.columns()));
    else
        output_.logLine(progressLine(figures));
    advance(now);
}

void ProgressReporter::showWaiting(Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - phaseStart_).count();
    if (onTerminal_)
        output_.showStatus(waitingStatus(seconds, output_.columns()));
    else
        output_.logLine(waitingLine(seconds));
    advance(now);
}

void ProgressReporter::advance(Clock::time_point now) {
    nextDue_ = now + (onTerminal_ ? std::chrono::duration_cast<std::chrono::milliseconds>(kRedrawInterval) : interval_);
}

std::chrono::milliseconds progressLogInterval() {
    const char* text = std::getenv("CLOCKFERRY_PROGRESS_INTERVAL");
    if (text == nullptr || *text == '\0') return ProgressReporter::kLogInterval;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds < 1 || seconds > kLongestTestInterval) return ProgressReporter::kLogInterval;
    return std::chrono::seconds(seconds);
}

}  // namespace common
