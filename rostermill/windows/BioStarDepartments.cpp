/*
 * Two views over one DepartmentChoice: the dialog draws its source list above and its destination
 * list below, and leaves each change of contents to it. Every move runs in the same order: copy
 * the widgets' selection into choice_, let choice_ move the entries, then rebuild both widgets and
 * the buttons' enabled state from it. Row numbers tie widget and model together, so both must keep
 * the same order between a rebuild and the next copy. Save turns the choice into text, offers it
 * to the optional store, and only then replaces the caller's string and closes. The handlers run
 * inside ui::runGuarded with the dialog's message boxes.
 */
#include "rostermill/windows/BioStarDepartments.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "rostermill/windows/FlatButton.h"
#include "ui/DisplayText.h"
#include "ui/Glyphs.h"
#include "ui/HandlerGuard.h"
#include "ui/Keyboard.h"

namespace rostermill {

using Side = DepartmentChoice::Side;

namespace {

// Auto-default is switched off because a QDialog otherwise lets Enter press a push button, which
// would move departments while the user is working in a list.
QPushButton* makeMoveButton(QWidget* parent, const QString& caption, QStyle::StandardPixmap glyph, const char* name) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    ui::setStandardGlyph(button, glyph);
    return button;
}

// Extended selection lets one move take several rows, picked with Ctrl or Shift. With sorting off,
// widget row n stays entry n of the model list, which takeSelection depends on.
QListWidget* makeList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(false);  // the order is DepartmentChoice's
    return list;
}

}  // namespace

// departmentList and boxes are kept as references, so both must outlive the dialog. The lists are
// still empty when the constructor ends; FormShow fills them when the dialog is shown.
TfrmDepartmentSelection::TfrmDepartmentSelection(std::span<DepartmentRecord> available,
                                                 std::span<const DepartmentRecord> chosen, std::string& departmentList,
                                                 ui::MessageBoxes& boxes, QWidget* parent, StoreList store)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      choice_(available, chosen),
      departmentList_(departmentList),
      boxes_(boxes),
      store_(std::move(store)) {
    setWindowTitle(QStringLiteral("Department Selection"));

    // Qt's default tab order is the order of creation, so rearranging these lines changes how Tab
    // walks from the upper list over the move buttons to the lower list.
    SrcLabel = new QLabel(QStringLiteral("Available Departments"), this);
    srcList = makeList(this, "srcList");
    SrcLabel->setBuddy(srcList);
    IncAllBtn1 = makeMoveButton(this, QStringLiteral("Include All"), QStyle::SP_ArrowDown, "IncAllBtn1");
    IncludeBtn1 = makeMoveButton(this, QStringLiteral("Include"), QStyle::SP_ArrowDown, "IncludeBtn1");
    ExcludeBtn1 = makeMoveButton(this, QStringLiteral("Exclude"), QStyle::SP_ArrowUp, "ExcludeBtn1");
    ExAllBtn1 = makeMoveButton(this, QStringLiteral("Exclude All"), QStyle::SP_ArrowUp, "ExAllBtn1");
    dstList = makeList(this, "dstList");
    SpeedButton1 = makeFlatButton(this, QStringLiteral("&Save"), QStyle::SP_DialogSaveButton);
    SpeedButton2 = makeFlatButton(this, QStringLiteral("&Cancel"), QStyle::SP_DialogCancelButton);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));

    auto* moves = new QHBoxLayout;
    moves->addWidget(IncAllBtn1);
    moves->addWidget(IncludeBtn1);
    moves->addWidget(ExcludeBtn1);
    moves->addWidget(ExAllBtn1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SpeedButton1);
    bottom->addStretch(1);
    bottom->addWidget(SpeedButton2);
    // Passing this installs the layout on the dialog, and addLayout then hands it the ownership of
    // the two row layouts, which were created without a parent.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SrcLabel);
    layout->addWidget(srcList, 1);
    layout->addLayout(moves);
    layout->addWidget(dstList, 1);
    layout->addLayout(bottom);

    // As created: Include and Include All live, Exclude and Exclude All not.
    const auto& b = choice_.buttons();
    IncludeBtn1->setEnabled(b.include);
    IncAllBtn1->setEnabled(b.includeAll);
    ExcludeBtn1->setEnabled(b.exclude);
    ExAllBtn1->setEnabled(b.excludeAll);

    connect(IncludeBtn1, &QPushButton::clicked, this, [this] { IncludeBtn1Click(); });
    connect(ExcludeBtn1, &QPushButton::clicked, this, [this] { ExcludeBtn1Click(); });
    connect(IncAllBtn1, &QPushButton::clicked, this, [this] { IncAllBtn1Click(); });
    connect(ExAllBtn1, &QPushButton::clicked, this, [this] { ExAllBtn1Click(); });
    // The mouse press that begins a double-click has already selected the row, so the ordinary
    // Include and Exclude handlers find it through takeSelection and need no item passed in.
    connect(srcList, &QListWidget::itemDoubleClicked, this, [this] { IncludeBtn1Click(); });
    connect(dstList, &QListWidget::itemDoubleClicked, this, [this] { ExcludeBtn1Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    srcList->setFocus();

    setFixedSize(QSize(420, 440));
}

void TfrmDepartmentSelection::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. Skipping it keeps such an event from running FormShow in the middle of the
    // user's work.
    if (!event->spontaneous()) FormShow();
}

QListWidget* TfrmDepartmentSelection::widgetFor(Side side) const { return side == Side::Source ? srcList : dstList; }

void TfrmDepartmentSelection::FormShow() {
    ui::runGuarded(boxes_, [&] {
        choice_.FormShow();
        showLists();
    });
}

// Brings the model's selected flags up to date with the widgets. It has to run before a move,
// since choice_ sees no clicks by itself, and before showLists, which clears the widgets and their
// selection with them.
void TfrmDepartmentSelection::takeSelection() {
    for (Side side : {Side::Source, Side::Destination}) {
        auto* widget = widgetFor(side);
        auto& list = choice_.list(side);
        // Both counts bound the loop, so unequal lengths cannot index past either end: with 5
        // widget rows and 3 model entries, rows 0 to 2 are copied. Deselected rows are written
        // too, which clears old flags.
        for (int row = 0; row < widget->count() && row < list.count(); ++row)
            list.setSelected(row, widget->item(row)->isSelected());
    }
}

// Rebuilds one widget from its model list, including which rows are selected, so a selection left
// in the model after a move reappears on screen.
void TfrmDepartmentSelection::showList(Side side) {
    auto* widget = widgetFor(side);
    widget->clear();
    QListWidgetItem* firstSelected = nullptr;
    for (const auto& department : choice_.list(side).items()) {
        auto* item = new QListWidgetItem(ui::fromBytes(department.name));
        item->setData(NumberRole, department.number);
        // The item must be in the widget before setSelected is called: a QListWidgetItem without a
        // view ignores the call and the selection would be lost.
        widget->addItem(item);
        item->setSelected(department.selected);
        if (department.selected && !firstSelected) firstSelected = item;
    }
    // The keyboard goes on from the selected item, as it would had the list never been
    // refilled.
    if (firstSelected) {
        // NoUpdate moves only the current item. The default command would select this row alone,
        // so with rows 2 and 4 selected, row 4 would drop out.
        widget->setCurrentItem(firstSelected, QItemSelectionModel::NoUpdate);
        widget->scrollToItem(firstSelected);
    }
}

void TfrmDepartmentSelection::showLists() {
    showList(Side::Source);
    showList(Side::Destination);
    const auto& b = choice_.buttons();
    IncludeBtn1->setEnabled(b.include);
    IncAllBtn1->setEnabled(b.includeAll);
    ExcludeBtn1->setEnabled(b.exclude);
    ExAllBtn1->setEnabled(b.excludeAll);
}

// The focus request is kept until after showLists, so the list receives focus with its new rows
// and current item in place.
void TfrmDepartmentSelection::IncludeBtn1Click() {
    ui::runGuarded(boxes_, [&] {
        takeSelection();
        const bool focusSource = choice_.Include();
        showLists();
        if (focusSource) srcList->setFocus();
    });
}

void TfrmDepartmentSelection::ExcludeBtn1Click() {
    ui::runGuarded(boxes_, [&] {
        takeSelection();
        const bool focusChosen = choice_.Exclude();
        showLists();
        if (focusChosen) dstList->setFocus();
    });
}

void TfrmDepartmentSelection::IncAllBtn1Click() {
    ui::runGuarded(boxes_, [&] {
        takeSelection();
        choice_.IncludeAll();
        showLists();
    });
}

void TfrmDepartmentSelection::ExAllBtn1Click() {
    ui::runGuarded(boxes_, [&] {
        takeSelection();
        choice_.ExcludeAll();
        showLists();
    });
}

void TfrmDepartmentSelection::SpeedButton1Click() {
    ui::runGuarded(boxes_, [&] {
        // The order protects the caller's string: the text is built in a local and stored first,
        // so an exception from either step leaves departmentList_ untouched and accept()
        // unreached. Without a store the test skips the call, because calling an empty
        // std::function throws.
        std::string text = choice_.SaveText();
        if (store_) store_(text);
        departmentList_ = std::move(text);
        accept();
    });
}

// Closes with the rejected result and leaves departmentList_ as it was, whatever has been moved
// between the lists.
void TfrmDepartmentSelection::SpeedButton2Click() {
    ui::runGuarded(boxes_, [&] { reject(); });
}

}  // namespace rostermill
