#include "ui/StoredText.h"

#include "ui/DisplayText.h"

#include <QComboBox>
#include <QLineEdit>

namespace ui {

StoredText::StoredText(QLineEdit* edit) : edit_(edit) {}

StoredText::StoredText(QComboBox* box) : box_(box) {}

void StoredText::show(const std::string& bytes) {
    bytes_ = bytes;
    shown_ = fromBytes(bytes);
    if (edit_) {
        edit_->setText(shown_);
        return;
    }
    const int index = box_->findText(shown_, Qt::MatchExactly);
    box_->setCurrentIndex(index);
    box_->setEditText(shown_);
}

QString StoredText::current() const { return edit_ ? edit_->text() : box_->currentText(); }

bool StoredText::edited() const { return current() != shown_; }

std::string StoredText::bytes() const { return edited() ? toBytes(current()) : bytes_; }

}  // namespace ui
