#pragma once
// The notification-area icon. Where the desktop has none (QT_QPA_PLATFORM=offscreen, a bare
// X server) no icon is created and every call does nothing, so a window uses the same code
// everywhere and keeps its menu, with its actions, either way.
//
//     trayIcon_ = std::make_unique<ui::TrayIcon>(this, windowIcon(), caption + "\rRight click for options",
//     PopupMenu1); trayIcon_->setToolTip(...); if (QSystemTrayIcon* icon = trayIcon_->icon()) connect(icon,
//     &QSystemTrayIcon::activated, ...);
#include <QIcon>
#include <QPointer>

#include <string>

class QMenu;
class QObject;
class QSystemTrayIcon;

namespace ui {

class TrayIcon {
public:
    // Creates and shows the icon with the tooltip (8-bit text, "\r" starts a new line) and the
    // menu opened by a right click, when the system has a notification area. The menu stays
    // the caller's; so does the icon, which is a child of owner. A null icon is replaced by a
    // standard one, since an icon without a picture cannot be shown.
    TrayIcon(QObject* owner, const QIcon& icon, const std::string& toolTip, QMenu* menu);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Whether an icon exists (a notification area was there at creation).
    bool available() const;
    void setToolTip(const std::string& toolTip);
    // The icon itself for connecting to its signals, or null.
    QSystemTrayIcon* icon() const;

private:
    QPointer<QSystemTrayIcon> icon_;
};

}  // namespace ui
