/*
 * Compares the box's present text with shown_, the decoded form from the last show(), to choose
 * between the remembered bytes and a fresh encoding.
 */
#include "ui/StoredText.h"

#include "ui/DisplayText.h"

#include <QComboBox>
#include <QLineEdit>

namespace ui {

StoredText::StoredText(QLineEdit* edit, std::string field) : edit_(edit), field_(std::move(field)) {}

StoredText::StoredText(QComboBox* box, std::string field) : box_(box), field_(std::move(field)) {}

void StoredText::show(const std::string& bytes) {
    bytes_ = bytes;
    shown_ = fromBytes(bytes);
    if (edit_) {
        edit_->setText(shown_);
        return;
    }
    const int index = box_->findText(shown_, Qt::MatchExactly);
    box_->setCurrentIndex(index);
    // Set after the index, since changing the index replaces the edit text; with no match the
    // index is -1 and this alone fills the box.
    box_->setEditText(shown_);
}

QString StoredText::current() const { return edit_ ? edit_->text() : box_->currentText(); }

// A change typed and then undone counts as unedited.
bool StoredText::edited() const { return current() != shown_; }

std::string StoredText::bytes() const { return bytesOf(current()); }

std::string StoredText::bytesOf(const QString& text) const { return edited() ? toBytes(text, field_) : bytes_; }

}  // namespace ui
