/*
 * Shows the event kinds from a query as a list with tick boxes and saves the ticked ones as a
 * comma-separated list of numbers. The constructor builds the widgets and then loads: rows first,
 * then the ticks from the settings file, since a tick needs its row. Save writes the ticks back
 * and closes the dialog, while Select All and Clear All change only the boxes on screen. The
 * button handlers and the loading run inside ui::runGuarded.
 */
#include "clockferry/windows/BioStarEventCodes.h"

#include "clockferry/run/ExportSettings.h"
#include "common/StatementValues.h"
#include "platform/odbc/OdbcQuery.h"
#include "ui/DisplayText.h"
#include "ui/HandlerGuard.h"
#include "ui/Keyboard.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <string>

namespace clockferry {

namespace {

// Each row keeps its event number under this role; the visible text is only the name, so ticking
// and saving go by the number.
constexpr int kCodeRole = Qt::UserRole;

}  // namespace

TEventCodes_frm::TEventCodes_frm(QWidget* parent, platform::OdbcQuery& qryEventCodes, std::string iniPath,
                                 ui::MessageBoxes& boxes)
    : QDialog(parent), qryEventCodes_(qryEventCodes), iniPath_(std::move(iniPath)), boxes_(boxes) {
    setObjectName("EventCodes_frm");
    setWindowTitle("Setup Event Codes");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    clbEventCodes = new QListWidget(this);
    clbEventCodes->setObjectName("clbEventCodes");
    BitBtn3 = new QPushButton("Select All", this);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->setDefault(true);
    BitBtn4 = new QPushButton("Clear All", this);
    BitBtn4->setObjectName("BitBtn4");
    BitBtn1 = new QPushButton("&Save", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setFlat(true);
    BitBtn2 = new QPushButton("&Close", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setFlat(true);
    // A QDialog makes its push buttons auto-default, so a focused one would take over Enter.
    // Switching that off for these three leaves Select All as the default.
    for (auto* button : {BitBtn4, BitBtn1, BitBtn2}) button->setAutoDefault(false);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    BitBtn4->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(clbEventCodes);
    auto* tickRow = new QHBoxLayout;
    tickRow->addWidget(BitBtn3);
    tickRow->addWidget(BitBtn4);
    layout->addLayout(tickRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(BitBtn1);
    buttonRow->addWidget(BitBtn2);
    layout->addLayout(buttonRow);
    setFixedSize(360, 420);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    clbEventCodes->setFocus();

    // Comes last because it fills clbEventCodes, which has to exist by then.
    FormCreate();
}

void TEventCodes_frm::FormCreate() {
    // A failure while reading the event kinds ends here: the dialog opens with the kinds
    // read so far and nothing ticked.
    ui::runGuarded(boxes_, [&] {
        clbEventCodes->clear();
        fillEventKinds();
        tickStoredCodes();
    });
}

void TEventCodes_frm::fillEventKinds() {
    qryEventCodes_.open();
    for (qryEventCodes_.first(); !qryEventCodes_.eof(); qryEventCodes_.next()) {
        // Passing the list as parent appends the row and gives the list ownership, so clear()
        // deletes it.
        auto* item = new QListWidgetItem(ui::fromBytes(qryEventCodes_.text("sName")), clbEventCodes);
        item->setData(kCodeRole, static_cast<qlonglong>(qryEventCodes_.integer("nEventIdn")));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A QListWidgetItem shows a tick box only once it has a check state, so setting Unchecked
        // is what makes the box appear.
        item->setCheckState(Qt::Unchecked);
    }
    qryEventCodes_.close();
}

// Runs after fillEventKinds, because a stored code is matched against the rows present; one
// without a row ticks nothing.
void TEventCodes_frm::tickStoredCodes() {
    SplitEventCodes(readEventCodes(iniPath_), pieces_);
    for (int i = 0; i < pieces_.count; ++i) {
        // A piece counts only when it is a whole decimal number, the form the run accepts.
        if (!common::isWholeDecimalNumber(pieces_.items[i])) continue;
        const long long code = std::stoll(pieces_.items[i]);
        for (int row = 0; row < clbEventCodes->count(); ++row) {
            auto* item = clbEventCodes->item(row);
            // Compared as numbers, not as text, so a stored "05" ticks the row of event 5. The
            // search stops at the first match.
            if (item->data(kCodeRole).toLongLong() == code) {
                item->setCheckState(Qt::Checked);
                break;
            }
        }
    }
}

// Replaces the stored list with the ticked rows in list order. If the write throws, accept() is
// not reached and the dialog stays open with its ticks.
void TEventCodes_frm::BitBtn1Click() {
    ui::runGuarded(boxes_, [&] {
        std::string codes;
        for (int row = 0; row < clbEventCodes->count(); ++row) {
            auto* item = clbEventCodes->item(row);
            if (item->checkState() == Qt::Checked) codes += std::to_string(item->data(kCodeRole).toLongLong()) + ",";
        }
        // Removes the last comma: rows 12 and 34 give "12,34," and then "12,34". A single ticked
        // row already makes two characters, so the test leaves out only the empty text, which is
        // saved as it is when nothing is ticked.
        if (codes.size() > 1) codes.pop_back();
        writeEventCodes(iniPath_, codes);
        accept();
    });
}

void TEventCodes_frm::BitBtn2Click() {
    ui::runGuarded(boxes_, [&] { reject(); });
}

void TEventCodes_frm::BitBtn3Click() {
    ui::runGuarded(boxes_, [&] { setAllTicks(true); });
}

void TEventCodes_frm::BitBtn4Click() {
    ui::runGuarded(boxes_, [&] { setAllTicks(false); });
}

void TEventCodes_frm::setAllTicks(bool ticked) {
    for (int row = 0; row < clbEventCodes->count(); ++row)
        clbEventCodes->item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TEventCodes_frm::keyPressEvent(QKeyEvent* event) {
    // Esc is the Clear All button here, not a way to close the dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Clicking the button takes the same path as the mouse. The return keeps Esc from QDialog,
        // whose own handling would reject the dialog.
        BitBtn4->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace clockferry
