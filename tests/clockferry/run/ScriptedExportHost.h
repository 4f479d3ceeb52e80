#pragma once
// An export host for tests: records everything the run shows, answers questions from a
// script, and runs a hook at each event pump (where a window would handle clicks): onPump at
// the rows' pumps, onReadingPump at those made while BioStar's answer is awaited (each comes
// right after the reading text it shows), so that a test of the rows is not thrown off by
// however long BioStar takes to answer.
#include "clockferry/run/ExportHost.h"
#include "tests/support/RecordedBoxes.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class ScriptedExportHost : public clockferry::ExportHost, public RecordedBoxes {
public:
    std::vector<std::string> labels;
    std::vector<bool> convertStates;  // every setStartEnabled, in order
    bool convertEnabled = true;
    bool closeButtonShown = false;
    std::int64_t progressMaximum = 100;
    std::int64_t progressPosition = 0;
    int pumps = 0;
    int readerSetups = 0;
    int windowCloses = 0;
    std::vector<std::int64_t> countdowns;
    std::function<void(int pump)> onPump;
    std::vector<std::string> readings;  // every reading text, in order
    int readingPumps = 0;
    std::function<void(int pump)> onReadingPump;

    void showError(const std::string& text) override { errors.push_back(text); }
    void setRecordsLabel(const std::string& text) override { labels.push_back(text); }
    void setProgressMaximum(std::int64_t maximum) override { progressMaximum = maximum; }
    void setProgressPosition(std::int64_t position) override { progressPosition = position; }
    void setStartEnabled(bool enabled) override {
        convertEnabled = enabled;
        convertStates.push_back(enabled);
    }
    void showCloseButton() override { closeButtonShown = true; }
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
        if (onPump) onPump(pumps);
    }
    void showInformation(const std::string& text) override { informations.push_back(text); }
    bool askYesNo(const std::string& text) override { return answer(text); }
    void runReaderSetup() override { ++readerSetups; }
    void closeMainWindow() override { ++windowCloses; }
    void startCountdown(std::int64_t seconds) override { countdowns.push_back(seconds); }

private:
    bool readingShown_ = false;
};

}  // namespace testing_support
