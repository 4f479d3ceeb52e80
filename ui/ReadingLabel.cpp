/*
 * Reading messages replace the label's text for a while, and reading_ says whether before_ is
 * still to be restored.
 */
#include "ui/ReadingLabel.h"

#include "ui/DisplayText.h"

#include <QLabel>

namespace ui {

void ReadingLabel::setText(const std::string& text) {
    // A later readingStopped() then leaves this text alone.
    reading_ = false;
    label_->setText(displayText(text));
}

void ReadingLabel::showReading(const std::string& text) {
    if (!reading_) before_ = label_->text();
    reading_ = true;
    label_->setText(displayText(text));
}

void ReadingLabel::readingStopped() {
    if (reading_) label_->setText(before_);
    reading_ = false;
}

}  // namespace ui
