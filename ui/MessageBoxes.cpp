#include "ui/MessageBoxes.h"

#include "ui/DisplayText.h"
#include "ui/ScreenPlacement.h"
#include "ui/TextFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace ui {
namespace {

// Window titles as the platform's own message dialogs name their kinds.
constexpr const char* kErrorTitle = "Error";
constexpr const char* kInformationTitle = "Information";
constexpr const char* kQuestionTitle = "Confirm";

// What a box takes beside its text: the icon, the margins and the window frame.
constexpr int kRoomBesideText = 160;

int availableWidthFor(const QWidget* box) {
    const QScreen* screen = screenFor(box);
    return screen ? screen->availableGeometry().width() : 1024;
}

// The width at which a box's lines are broken at blanks, as Qt's own boxes choose it.
int lineWidthFor(const QWidget* box) { return std::min(availableWidthFor(box) / 2, 500); }

// The widest line a box can show whole on its screen.
int widestLineFor(const QWidget* box) { return std::max(lineWidthFor(box), availableWidthFor(box) - kRoomBesideText); }

// A box whose text breaks at blanks, and breaks a path only where it must. Qt's own wrapping
// also breaks after "/", so a path ("Error opening database [/srv/hw/HW.FDB]") would be cut
// after its first folder; here a line too long for the box is broken at its blanks, and a
// word longer than a line (a path, a connection string) keeps a line of its own, the box
// growing to hold it as far as the screen allows; one wider still is broken after its "/"
// or "\". The box is placed, centred on the screen, once it has its size.
class MessageBox final : public QMessageBox {
public:
    MessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons, QWidget* parent)
        : QMessageBox(icon, title, QString(), buttons, parent), text_(text) {
        setText(text_);
    }

protected:
    void showEvent(QShowEvent* event) override {
        setText(breakAtBlanks(text_, fontMetrics(), lineWidthFor(this), widestLineFor(this)));
        QMessageBox::showEvent(event);
        keepLinesWhole();
        centreOnScreen(this);
    }

    bool event(QEvent* event) override {
        // QMessageBox sizes itself again at every layout request, turning its own wrapping
        // back on; while the lines fit, that sizing is left out.
        if (event->type() == QEvent::LayoutRequest && linesFit_) {
            const bool handled = QDialog::event(event);
            keepLinesWhole();
            return handled;
        }
        return QMessageBox::event(event);
    }

private:
    void keepLinesWhole() {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !layout() || !isVisible()) return;
        if (label->wordWrap()) label->setWordWrap(false);
        layout()->activate();
        const QSize whole = layout()->totalSizeHint();
        const QScreen* screen = screenFor(this);
        if (screen && whole.width() > screen->availableGeometry().width()) {
            // Wider than the screen: Qt's own wrapping, which at least shows every character.
            linesFit_ = false;
            label->setWordWrap(true);
            QMessageBox::setText(text());
            return;
        }
        if (size() != whole) setFixedSize(whole);
    }

    QString text_;
    bool linesFit_ = true;
};

QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const char* title, const std::string& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    MessageBox box(icon, QString::fromLatin1(title), displayText(text), buttons, parent);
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
