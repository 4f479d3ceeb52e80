#pragma once
// The run's line above the progress bar ("Records to process = 12"). While BioStar's answer is
// awaited it says what is being read instead, and a read cut short (a cancel, the program told
// to end, BioStar's error) puts back what it said before, so no stale "Reading ..." stays.
#include <QString>

#include <string>

class QLabel;

namespace ui {

class ReadingLabel {
public:
    explicit ReadingLabel(QLabel* label) : label_(label) {}

    void setText(const std::string& text);
    void showReading(const std::string& text);
    void readingStopped();

private:
    QLabel* label_;
    QString before_;  // the text before the first showReading
    bool reading_ = false;
};

}  // namespace ui
