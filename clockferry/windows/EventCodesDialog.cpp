/*
 * Shows the event kinds from the database as a tick list and stores the ticked ones as
 * comma-separated codes in the ini file. The constructor builds the widgets and then fills the
 * list: rows come from the query first, and the stored codes are then matched against those rows.
 * From there the ticks in the list widget are the working state, and the two bulk buttons change
 * nothing else. Save rebuilds the stored text from the rows, while Close leaves the file alone.
 * Button handlers and the initial fill run inside ui::runGuarded.
 */
#include "clockferry/windows/EventCodesDialog.h"

#include "clockferry/run/ExportSettings.h"
#include "common/StatementValues.h"
#include "platform/odbc/OdbcQuery.h"
#include "ui/DisplayText.h"
#include "ui/HandlerGuard.h"
#include "ui/Keyboard.h"
#include "ui/ScreenPlacement.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <string>

namespace clockferry {

namespace {

// A row displays only the event's name; its numeric code travels under this role, and matching and
// saving both read it from there.
constexpr int kCodeRole = Qt::UserRole;

}  // namespace

EventCodesDialog::EventCodesDialog(QWidget* parent, platform::OdbcQuery& eventCodesQuery, std::string iniPath,
                                   ui::MessageBoxes& boxes)
    : QDialog(parent), eventCodesQuery_(eventCodesQuery), iniPath_(std::move(iniPath)), boxes_(boxes) {
    setObjectName("eventCodesDialog");
    setWindowTitle("Setup Event Codes");
    ui::keepCentredOnScreen(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    eventKindList = new QListWidget(this);
    eventKindList->setObjectName("eventKindList");
    selectAllButton = new QPushButton("Select All", this);
    selectAllButton->setObjectName("selectAllButton");
    selectAllButton->setDefault(true);
    clearAllButton = new QPushButton("Clear All", this);
    clearAllButton->setObjectName("clearAllButton");
    saveButton = new QPushButton("&Save", this);
    saveButton->setObjectName("saveButton");
    saveButton->setFlat(true);
    closeButton = new QPushButton("&Close", this);
    closeButton->setObjectName("closeButton");
    closeButton->setFlat(true);
    // With auto-default off, these buttons do not take over as default when focused, so Enter
    // stays with Select All.
    for (auto* button : {clearAllButton, saveButton, closeButton}) button->setAutoDefault(false);
    saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    closeButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    selectAllButton->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    clearAllButton->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(eventKindList);
    auto* tickRow = new QHBoxLayout;
    tickRow->addWidget(selectAllButton);
    tickRow->addWidget(clearAllButton);
    layout->addLayout(tickRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(saveButton);
    buttonRow->addWidget(closeButton);
    layout->addLayout(buttonRow);
    setFixedSize(360, 420);

    connect(saveButton, &QPushButton::clicked, this, [this] { saveClicked(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { closeClicked(); });
    connect(selectAllButton, &QPushButton::clicked, this, [this] { selectAllClicked(); });
    connect(clearAllButton, &QPushButton::clicked, this, [this] { clearAllClicked(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    eventKindList->setFocus();

    // Comes last because it needs the list widget. It runs once per dialog object, so showing the
    // same object again does not reread the codes.
    fillOnCreation();
}

void EventCodesDialog::fillOnCreation() {
    // A failure while reading the event kinds ends here: the dialog opens with the kinds
    // read so far and nothing ticked.
    ui::runGuarded(boxes_, [&] {
        eventKindList->clear();
        fillEventKinds();
        // Has to follow the fill, since it can tick only rows that already exist.
        tickStoredCodes();
    });
}

void EventCodesDialog::fillEventKinds() {
    eventCodesQuery_.open();
    for (eventCodesQuery_.first(); !eventCodesQuery_.eof(); eventCodesQuery_.next()) {
        // Passing the list as parent appends the row and gives the list ownership of it.
        auto* item = new QListWidgetItem(ui::readableText(eventCodesQuery_.text("sName")), eventKindList);
        item->setData(kCodeRole, static_cast<qlonglong>(eventCodesQuery_.integer("nEventIdn")));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Needed even for an unticked row: Qt draws no check box until a check state has been set.
        item->setCheckState(Qt::Unchecked);
    }
    eventCodesQuery_.close();
}

void EventCodesDialog::tickStoredCodes() {
    splitEventCodes(readEventCodes(iniPath_), pieces_);
    for (int i = 0; i < pieces_.count; ++i) {
        // A piece counts only when it is a whole decimal number, the form the run accepts.
        if (!common::isWholeDecimalNumber(pieces_.items[i])) continue;
        const long long code = std::stoll(pieces_.items[i]);
        // Codes are compared as numbers, not as text. A stored code without a row ticks nothing,
        // and a later Save omits it because only rows are written.
        for (int row = 0; row < eventKindList->count(); ++row) {
            auto* item = eventKindList->item(row);
            if (item->data(kCodeRole).toLongLong() == code) {
                item->setCheckState(Qt::Checked);
                break;
            }
        }
    }
}

void EventCodesDialog::saveClicked() {
    ui::runGuarded(boxes_, [&] {
        std::string codes;
        for (int row = 0; row < eventKindList->count(); ++row) {
            auto* item = eventKindList->item(row);
            if (item->checkState() == Qt::Checked) codes += std::to_string(item->data(kCodeRole).toLongLong()) + ",";
        }
        // Drops the last comma: ticked codes 5 and 12 give "5,12," and then "5,12". With nothing
        // ticked the text is empty and must not reach pop_back; the shortest other text, such as
        // "5,", has two characters.
        if (codes.size() > 1) codes.pop_back();
        writeEventCodes(iniPath_, codes);
        // Reached only if the write did not throw, so a failed write does not close the dialog as
        // accepted.
        accept();
    });
}

void EventCodesDialog::closeClicked() {
    ui::runGuarded(boxes_, [&] { reject(); });
}

void EventCodesDialog::selectAllClicked() {
    ui::runGuarded(boxes_, [&] { setAllTicks(true); });
}

void EventCodesDialog::clearAllClicked() {
    ui::runGuarded(boxes_, [&] { setAllTicks(false); });
}

void EventCodesDialog::setAllTicks(bool ticked) {
    for (int row = 0; row < eventKindList->count(); ++row)
        eventKindList->item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void EventCodesDialog::keyPressEvent(QKeyEvent* event) {
    // Esc is the Clear All button here, not a way to close the dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        clearAllButton->click();
        // Without this return QDialog would also see Esc and reject the dialog.
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace clockferry
