/*
 * Checks that TrayIcon stays inert where the platform has no notification area, and that button
 * pictures can be set and copied.
 */
#include <gtest/gtest.h>

#include "ui/Glyphs.h"
#include "ui/TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWidget>

TEST(TrayIcon, IsLeftOutWithoutANotificationArea) {
    // The tests run on the offscreen platform, which has no notification area.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    QWidget window;
    QMenu menu;
    menu.addAction("Show");
    ui::TrayIcon tray(&window, QIcon(), "BioStar -> Hourwise Rerodidi V1.0\rRight click for options", &menu);
    EXPECT_FALSE(tray.available());
    EXPECT_EQ(tray.icon(), nullptr);
    tray.setToolTip("changed");  // does nothing, and does not fail
    // The window must not own a hidden tray icon either.
    EXPECT_TRUE(window.findChildren<QSystemTrayIcon*>().isEmpty());
    EXPECT_EQ(menu.actions().size(), 1);
}

TEST(Glyphs, AButtonTakesAStandardPictureAndAnotherCopiesIt) {
    QToolButton closeTwin;
    QToolButton cancel;
    // Differs from cancel's size, so the copied size shows below.
    closeTwin.setIconSize(QSize(20, 20));
    ui::setStandardGlyph(&closeTwin, QStyle::SP_DialogCloseButton);
    ui::setStandardGlyph(&cancel, QStyle::SP_DialogCancelButton);
    ASSERT_FALSE(closeTwin.icon().isNull());
    // Icons share a cache key only when one is a copy of the other, so unequal keys here make the
    // equality below meaningful.
    EXPECT_NE(cancel.icon().cacheKey(), closeTwin.icon().cacheKey());

    ui::copyGlyph(&closeTwin, &cancel);
    EXPECT_EQ(cancel.icon().cacheKey(), closeTwin.icon().cacheKey());
    EXPECT_EQ(cancel.iconSize(), QSize(20, 20));
}
