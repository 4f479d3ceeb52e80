/*
 * Switches a file dialog to Qt's own detail view, sets how its columns share the width, then sizes
 * and centres it.
 */
#include "ui/FileDialogColumns.h"

#include "ui/ScreenPlacement.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace ui {

namespace {

// Room for a name column of a usual width beside the three others.
constexpr int kDialogWidth = 760;
constexpr int kDialogHeight = 440;

}  // namespace

void showColumnsWhole(QFileDialog* dialog) {
    // The tree view looked up below belongs to Qt's own dialog; the platform's native one has no
    // such child.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setViewMode(QFileDialog::Detail);
    if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    QSize size(kDialogWidth, kDialogHeight);
    // Each side is limited by itself: 700 by 1000 available gives 700 by 440.
    if (const QScreen* screen = screenFor(dialog)) size = size.boundedTo(screen->availableGeometry().size());
    dialog->resize(size.expandedTo(dialog->minimumSizeHint()).boundedTo(size));
    keepCentredOnScreen(dialog);
}

}  // namespace ui
