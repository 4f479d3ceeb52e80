/*
 * A small fixed-size dialog that lets the user pick which BioStar field supplies the employee
 * number and keeps the choice in the settings file. The constructor fills the combo box from the
 * shared field list, and FormCreate then selects the entry the file names. Save turns the selected
 * position back into a column and writes it, while Cancel closes without writing. The combo box
 * position is the link between the two, so its entries must stay in the order of the shared list.
 */
#include "rostermill/windows/BioStarCustomField.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "common/EmployeeNumberFields.h"
#include "rostermill/run/ImportSettings.h"
#include "rostermill/windows/FlatButton.h"
#include "ui/DisplayText.h"
#include "ui/HandlerGuard.h"
#include "ui/Keyboard.h"

namespace rostermill {

TfrmCustomFieldSelection::TfrmCustomFieldSelection(std::string iniPath, ui::MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      iniPath_(std::move(iniPath)),
      boxes_(boxes) {
    // Closing deletes the dialog, so it has to be created with new, and its creator must not use
    // the pointer after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Select Employee Number Field"));

    Label1 = new QLabel(QStringLiteral("Employee Number Field :"), this);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbbCustomField = new QComboBox(this);
    cbbCustomField->setEditable(false);
    // One entry per field, none skipped or sorted: the position is later used as an index into the
    // same list.
    for (const auto& field : common::EmployeeNumberFields()) cbbCustomField->addItem(ui::fromBytes(field.label));
    Label1->setBuddy(cbbCustomField);

    SpeedButton1 = makeFlatButton(this, QStringLiteral("&Save"), QStyle::SP_DialogSaveButton);
    SpeedButton2 = makeFlatButton(this, QStringLiteral("&Cancel"), QStyle::SP_DialogCancelButton);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    cbbCustomField->setObjectName(QStringLiteral("cbbCustomField"));

    auto* fields = new QHBoxLayout;
    fields->addWidget(Label1);
    fields->addWidget(cbbCustomField, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addStretch(1);
    buttons->addWidget(SpeedButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    cbbCustomField->setFocus();

    // Taken after the layout is filled, so that the size hint covers every widget; 330 by 110 is
    // the least size.
    setFixedSize(sizeHint().expandedTo(QSize(330, 110)));
    // Runs last because it selects among entries that must already be in the combo box.
    FormCreate();
}

void TfrmCustomFieldSelection::FormCreate() {
    ui::runGuarded(boxes_, [&] {
        // Qt selects the first entry by itself when a combo box is filled. Clearing that first
        // means a failed read leaves no choice showing, rather than one the file does not hold.
        cbbCustomField->setCurrentIndex(-1);
        cbbCustomField->setCurrentIndex(common::FindEmployeeNumberField(readEmployeeNumberField(iniPath_)));
    });
}

void TfrmCustomFieldSelection::SpeedButton1Click() {
    ui::runGuarded(boxes_, [&] {
        // With no entry selected there is no column, so the file keeps its value and the dialog
        // just closes.
        if (auto column = common::EmployeeColumn::atIndex(cbbCustomField->currentIndex()))
            writeEmployeeNumberField(iniPath_, *column);
        // Reached only when the write did not throw; after a failed write the dialog stays open
        // with the choice still selected.
        close();
    });
}

void TfrmCustomFieldSelection::SpeedButton2Click() {
    ui::runGuarded(boxes_, [&] { close(); });
}

}  // namespace rostermill
