#pragma once
// An import host for tests: records everything the run shows, answers questions from a
// script, and runs a hook at each event pump (where a window would handle clicks).
#include "rostermill/run/ImportHost.h"
#include "tests/support/RecordedBoxes.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class ScriptedImportHost : public rostermill::ImportHost, public RecordedBoxes {
public:
    std::vector<std::string> labels;
    std::vector<std::string> memo;
    std::vector<bool> mergeStates;
    bool closeButtonShown = false;
    std::int64_t progressMaximum = 100;
    std::int64_t progressPosition = 0;
    int pumps = 0;
    int beeps = 0;
    int cursorRestores = 0;
    std::vector<int> sleeps;
    int windowCloses = 0;
    std::vector<std::string> order;  // the closing steps in the order they came
    std::function<void(int pump)> onPump;
    // The pumps made while BioStar's answer is awaited, each right after the reading text it
    // shows: apart from the rows' pumps, so that those do not depend on BioStar's speed.
    std::vector<std::string> readings;
    int readingPumps = 0;
    std::function<void(int pump)> onReadingPump;

    void showError(const std::string& text) override { errors.push_back(text); }
    void setRecordsLabel(const std::string& text) override { labels.push_back(text); }
    void setProgressMaximum(std::int64_t maximum) override { progressMaximum = maximum; }
    void setProgressPosition(std::int64_t position) override { progressPosition = position; }
    void addMemoLine(const std::string& line) override {
        memo.push_back(line);
        order.push_back("memo");
    }
    void setStartEnabled(bool enabled) override { mergeStates.push_back(enabled); }
    void showCloseButton() override { closeButtonShown = true; }
    void restoreCursor() override { ++cursorRestores; }
    void showBioStarReading(const std::string& text) override {
        readings.push_back(text);
        readingShown_ = true;
    }
    void processEvents() override {
        if (readingShown_) {
            readingShown_ = false;
            ++readingPumps;
            if (onReadingPump) onReadingPump(readingPumps);
            return;
        }
        ++pumps;
        order.push_back("pump");
        if (onPump) onPump(pumps);
    }
    void beep() override {
        ++beeps;
        order.push_back("beep");
    }
    void sleepMilliseconds(int milliseconds) override {
        sleeps.push_back(milliseconds);
        order.push_back("sleep");
    }
    void showInformation(const std::string& text) override {
        informations.push_back(text);
        order.push_back("information");
    }
    bool askYesNo(const std::string& text) override { return answer(text); }
    void closeMainWindow() override {
        ++windowCloses;
        order.push_back("close");
    }

private:
    bool readingShown_ = false;
};

}  // namespace testing_support
