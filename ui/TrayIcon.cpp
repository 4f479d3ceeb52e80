/*
 * The icon's lifetime follows its parent: an owner deletes it as a child, otherwise the destructor
 * does. The guarded pointer turns null once the icon is gone, so the methods test it before use.
 */
#include "ui/TrayIcon.h"

#include "ui/DisplayText.h"

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

namespace ui {

TrayIcon::TrayIcon(QObject* owner, const QIcon& icon, const std::string& toolTip, QMenu* menu) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    QIcon picture = icon;
    if (picture.isNull()) picture = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    icon_ = new QSystemTrayIcon(picture, owner);
    icon_->setToolTip(displayText(toolTip));
    if (menu) icon_->setContextMenu(menu);
    icon_->show();
}

TrayIcon::~TrayIcon() {
    // Without an owner the icon is ours to remove; with one, the owner may already have.
    if (icon_ && !icon_->parent()) delete icon_.data();
}

// Turns false once the owner has deleted the icon, even while this object lives.
bool TrayIcon::available() const { return !icon_.isNull(); }

void TrayIcon::setToolTip(const std::string& toolTip) {
    if (icon_) icon_->setToolTip(displayText(toolTip));
}

QSystemTrayIcon* TrayIcon::icon() const { return icon_.data(); }

}  // namespace ui
