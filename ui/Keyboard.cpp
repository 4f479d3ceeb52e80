#include "ui/Keyboard.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QShortcut>
#include <QStyleFactory>
#include <QStyleOption>

namespace ui {

namespace {

// The menu bar follows Alt as it does on Windows, whatever the style's habit, and lights the
// item the keyboard (or the mouse) is on: some styles (Fusion among them) light a menu bar
// item only while its menu is open, so F10 would leave nothing to show where the keyboard is.
class AltKeyNavigation final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && (item->state & State_Selected) && !(item->state & State_Sunken)) {
            // Drawn as the style draws the item whose menu is open.
            QStyleOptionMenuItem lit = *item;
            lit.state |= State_Sunken;
            QProxyStyle::drawControl(element, &lit, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// The menu bar enters its keyboard mode on a press and release of Alt alone, which it
// watches for in the key events on their way from the focus widget to the window; F10
// sends that press and release the same way.
void tapAlt(QMenuBar* bar) {
    QWidget* window = bar->window();
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window) target = window;
    QKeyEvent shortcutOverride(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(target, &shortcutOverride);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Push buttons that draw their focus where the window's style draws none: a flat one (no
// frame until the mouse is over it) and the default one (whose highlighted frame is the
// focus frame too). The style's own focus rectangle goes over the button, as tool buttons
// and check boxes have it; the style draws it only once the keyboard has moved the focus.
class FocusRectStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_PushButton || !(option->state & State_HasFocus)) return;
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*option);
        const int inset = pixelMetric(PM_DefaultFrameWidth, option, widget) + 1;
        focus.rect = option->rect.adjusted(inset, inset, -inset, -inset);
        focus.backgroundColor = option->palette.button().color();
        drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
};

constexpr const char* kFocusStyleName = "focusRectStyle";

}  // namespace

void enableMenuBarKeys(QMainWindow* window) {
    QMenuBar* bar = window->menuBar();
    auto* style = new AltKeyNavigation(QStyleFactory::create(bar->style()->name()));
    style->setParent(bar);
    bar->setStyle(style);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
    QObject::connect(f10, &QShortcut::activated, bar, [bar] { tapAlt(bar); });
}

void showFocus(QPushButton* button) {
    QWidget* window = button->window();
    auto* style = window->findChild<QStyle*>(QString::fromLatin1(kFocusStyleName), Qt::FindDirectChildrenOnly);
    if (!style) {
        auto* focusStyle = new FocusRectStyle(QStyleFactory::create(window->style()->name()));
        focusStyle->setObjectName(QString::fromLatin1(kFocusStyleName));
        focusStyle->setParent(window);
        style = focusStyle;
    }
    button->setStyle(style);
}

void showFocusOnPushButtons(QWidget* window) {
    for (auto* push : window->findChildren<QPushButton*>()) showFocus(push);
}

}  // namespace ui
