/*
 * Lets the user divide departments between an available and a chosen list, with choice_ as the
 * authority on what is in each and the widgets as a redrawable picture of it. A click handler
 * first pushes the on-screen selection into choice_, then asks it for the move, then redraws both
 * lists and the buttons. Because selection is passed by row number, the widgets must show entries
 * in exactly the model's order. Saving produces a text from choice_, passes it to the store if
 * there is one, and assigns it to the caller's string last. Cancelling skips all of that.
 */
#include "rostermill/windows/DepartmentSelectionDialog.h"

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
#include "ui/ScreenPlacement.h"

namespace rostermill {

using Side = DepartmentChoice::Side;

namespace {

// A push button in a QDialog is auto-default unless told otherwise, and Enter could then trigger a
// move by accident. The object name lets the button be found with findChild.
QPushButton* makeMoveButton(QWidget* parent, const QString& caption, QStyle::StandardPixmap glyph, const char* name) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    ui::setStandardGlyph(button, glyph);
    return button;
}

// Sorting would reorder rows behind the model's back, and takeSelection would then mark the wrong
// departments. Extended selection allows several rows to move in one step.
QListWidget* makeList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(false);  // the order is DepartmentChoice's
    return list;
}

}  // namespace

// Takes references to departmentList and boxes that must remain valid for the dialog's lifetime.
// Only widgets, layout and connections are set up here; the rows appear once fillOnShow has run.
DepartmentSelectionDialog::DepartmentSelectionDialog(std::span<DepartmentRecord> available,
                                                     std::span<const DepartmentRecord> chosen,
                                                     std::string& departmentList, ui::MessageBoxes& boxes,
                                                     QWidget* parent, StoreList store)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      choice_(available, chosen),
      departmentList_(departmentList),
      boxes_(boxes),
      store_(std::move(store)) {
    setWindowTitle(QStringLiteral("Department Selection"));
    ui::keepCentredOnScreen(this);

    // Created from top to bottom because Qt's default tab order follows creation, so a new widget
    // belongs at the place where Tab should reach it.
    availableLabel = new QLabel(QStringLiteral("Available Departments"), this);
    availableList = makeList(this, "availableList");
    availableLabel->setBuddy(availableList);
    includeAllButton = makeMoveButton(this, QStringLiteral("Include All"), QStyle::SP_ArrowDown, "includeAllButton");
    includeButton = makeMoveButton(this, QStringLiteral("Include"), QStyle::SP_ArrowDown, "includeButton");
    excludeButton = makeMoveButton(this, QStringLiteral("Exclude"), QStyle::SP_ArrowUp, "excludeButton");
    excludeAllButton = makeMoveButton(this, QStringLiteral("Exclude All"), QStyle::SP_ArrowUp, "excludeAllButton");
    chosenList = makeList(this, "chosenList");
    saveButton = makeFlatButton(this, QStringLiteral("&Save"), QStyle::SP_DialogSaveButton);
    cancelButton = makeFlatButton(this, QStringLiteral("&Cancel"), QStyle::SP_DialogCancelButton);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* moves = new QHBoxLayout;
    moves->addWidget(includeAllButton);
    moves->addWidget(includeButton);
    moves->addWidget(excludeButton);
    moves->addWidget(excludeAllButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(saveButton);
    bottom->addStretch(1);
    bottom->addWidget(cancelButton);
    // The dialog takes this layout as its own, and through addLayout it also takes over the two
    // parentless row layouts. Both lists get stretch 1 and so share the spare height equally.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(availableLabel);
    layout->addWidget(availableList, 1);
    layout->addLayout(moves);
    layout->addWidget(chosenList, 1);
    layout->addLayout(bottom);

    // As created: Include and Include All live, Exclude and Exclude All not.
    const auto& b = choice_.buttons();
    includeButton->setEnabled(b.include);
    includeAllButton->setEnabled(b.includeAll);
    excludeButton->setEnabled(b.exclude);
    excludeAllButton->setEnabled(b.excludeAll);

    connect(includeButton, &QPushButton::clicked, this, [this] { includeClicked(); });
    connect(excludeButton, &QPushButton::clicked, this, [this] { excludeClicked(); });
    connect(includeAllButton, &QPushButton::clicked, this, [this] { includeAllClicked(); });
    connect(excludeAllButton, &QPushButton::clicked, this, [this] { excludeAllClicked(); });
    // No item is passed on: by the time the double-click is reported, its first press has selected
    // the row, and the handler moves whatever is selected.
    connect(availableList, &QListWidget::itemDoubleClicked, this, [this] { includeClicked(); });
    connect(chosenList, &QListWidget::itemDoubleClicked, this, [this] { excludeClicked(); });
    connect(saveButton, &QToolButton::clicked, this, [this] { saveClicked(); });
    connect(cancelButton, &QToolButton::clicked, this, [this] { cancelClicked(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    availableList->setFocus();

    setFixedSize(QSize(420, 440));
}

void DepartmentSelectionDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows made by the program fill the lists. Window system events, such as coming back
    // from minimised, are spontaneous and leave the rows as they are.
    if (!event->spontaneous()) fillOnShow();
}

QListWidget* DepartmentSelectionDialog::widgetFor(Side side) const {
    return side == Side::Source ? availableList : chosenList;
}

// The model is filled before the widgets are drawn, since showLists copies whatever choice_ holds
// at that moment.
void DepartmentSelectionDialog::fillOnShow() {
    ui::runGuarded(boxes_, [&] {
        choice_.fill();
        showLists();
    });
}

// Copies each row's selected state from both widgets into choice_, including rows that are not
// selected, so no flag from an earlier move lingers. It must precede showLists, whose clear()
// discards the widgets' selection.
void DepartmentSelectionDialog::takeSelection() {
    for (Side side : {Side::Source, Side::Destination}) {
        auto* widget = widgetFor(side);
        auto& list = choice_.list(side);
        // Stops at the shorter of the two lists. With no widget rows yet and 4 model entries,
        // nothing is copied and the model's flags stay as they are.
        for (int row = 0; row < widget->count() && row < list.count(); ++row)
            list.setSelected(row, widget->item(row)->isSelected());
    }
}

// Clears and refills one widget, carrying over name, number and selection. clear() deletes the old
// items, so no item pointer may be kept across this call.
void DepartmentSelectionDialog::showList(Side side) {
    auto* widget = widgetFor(side);
    widget->clear();
    QListWidgetItem* firstSelected = nullptr;
    for (const auto& department : choice_.list(side).items()) {
        auto* item = new QListWidgetItem(ui::readableText(department.name));
        item->setData(numberRole, department.number);
        // Adding comes before selecting because an item that is not yet in a list widget ignores
        // setSelected.
        widget->addItem(item);
        item->setSelected(department.selected);
        if (department.selected && !firstSelected) firstSelected = item;
    }
    // The keyboard goes on from the selected item, as it would had the list never been
    // refilled.
    if (firstSelected) {
        // Makes the first selected row current without touching the selection. If rows 1 and 3 are
        // selected, row 1 becomes current and both stay selected, whereas the default command
        // would leave only row 1.
        widget->setCurrentItem(firstSelected, QItemSelectionModel::NoUpdate);
        widget->scrollToItem(firstSelected);
    }
}

// Both lists are redrawn after any move, since a department leaving one enters the other. The
// buttons are set here as well, so their state always comes from choice_ and not from counting
// rows.
void DepartmentSelectionDialog::showLists() {
    showList(Side::Source);
    showList(Side::Destination);
    const auto& b = choice_.buttons();
    includeButton->setEnabled(b.include);
    includeAllButton->setEnabled(b.includeAll);
    excludeButton->setEnabled(b.exclude);
    excludeAllButton->setEnabled(b.excludeAll);
}

// choice_ reports whether focus should go to the available list, and that is acted on only after
// the redraw, when the new rows are there to receive it.
void DepartmentSelectionDialog::includeClicked() {
    ui::runGuarded(boxes_, [&] {
        takeSelection();
        const bool focusSource = choice_.includeSelected();
        showLists();
        if (focusSource) availableList->setFocus();
    });
}

void DepartmentSelectionDialog::excludeClicked() {
    ui::runGuarded(boxes_, [&] {
        takeSelection();
        const bool focusChosen = choice_.excludeSelected();
        showLists();
        if (focusChosen) chosenList->setFocus();
    });
}

// The selection is handed over even though every department is to move, so choice_ has current
// flags, and the redraw shows whatever selection it keeps.
void DepartmentSelectionDialog::includeAllClicked() {
    ui::runGuarded(boxes_, [&] {
        takeSelection();
        choice_.includeAll();
        showLists();
    });
}

void DepartmentSelectionDialog::excludeAllClicked() {
    ui::runGuarded(boxes_, [&] {
        takeSelection();
        choice_.excludeAll();
        showLists();
    });
}

void DepartmentSelectionDialog::saveClicked() {
    ui::runGuarded(boxes_, [&] {
        // Nothing outside the dialog changes until the store has returned. If it throws, the
        // assignment and accept() are skipped, so departmentList_ keeps its old text. An empty
        // store is legal and means the text goes only to the caller's string.
        std::string text = choice_.saveText();
        if (store_) store_(text);
        departmentList_ = std::move(text);
        accept();
    });
}

// Ends with the rejected result without building or storing any text, so the caller's
// departmentList_ stays unchanged.
void DepartmentSelectionDialog::cancelClicked() {
    ui::runGuarded(boxes_, [&] { reject(); });
}

}  // namespace rostermill
