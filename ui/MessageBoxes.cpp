#include "ui/MessageBoxes.h"

#include "ui/DisplayText.h"

#include <QMessageBox>

namespace ui {
namespace {

// Window titles as the platform's own message dialogs name their kinds.
constexpr const char* kErrorTitle = "Error";
constexpr const char* kInformationTitle = "Information";
constexpr const char* kQuestionTitle = "Confirm";

QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const char* title, const std::string& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, QString::fromLatin1(title), displayText(text), buttons, parent);
    // A driver message with "<" in it must not be taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QtMessageBoxes::QtMessageBoxes(QWidget* parent) : parent_(parent) {}

void QtMessageBoxes::setParent(QWidget* parent) { parent_ = parent; }

QWidget* QtMessageBoxes::parent() const { return parent_.data(); }

void QtMessageBoxes::error(const std::string& text) {
    showBox(parent_, QMessageBox::Critical, kErrorTitle, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtMessageBoxes::information(const std::string& text) {
    showBox(parent_, QMessageBox::Information, kInformationTitle, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtMessageBoxes::question(const std::string& text) {
    return showBox(parent_, QMessageBox::Question, kQuestionTitle, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::Yes) == QMessageBox::Yes;
}

}  // namespace ui
