/*
 * Lets the user pick one entry from the shared field table and keeps the choice in the settings
 * file. The constructor builds the controls, then selects the stored entry; Save turns the
 * selected row back into a column and writes it. The combo box row is the only link between the
 * two, and each handler runs inside the guard.
 */
#include "rostermill/windows/EmployeeNumberFieldDialog.h"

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
#include "ui/ScreenPlacement.h"

namespace rostermill {

EmployeeNumberFieldDialog::EmployeeNumberFieldDialog(std::string iniPath, ui::MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      iniPath_(std::move(iniPath)),
      boxes_(boxes) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Select Employee Number Field"));
    ui::keepCentredOnScreen(this);

    employeeFieldLabel = new QLabel(QStringLiteral("Employee Number Field :"), this);
    employeeFieldLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    employeeFieldList = new QComboBox(this);
    employeeFieldList->setEditable(false);
    // Rows follow the table's order because loading and saving both translate by row index;
    // sorting the list or adding a prompt row would store the wrong column.
    for (const auto& field : common::employeeNumberFields()) employeeFieldList->addItem(ui::fromBytes(field.label));
    employeeFieldLabel->setBuddy(employeeFieldList);

    saveButton = makeFlatButton(this, QStringLiteral("&Save"), QStyle::SP_DialogSaveButton);
    cancelButton = makeFlatButton(this, QStringLiteral("&Cancel"), QStyle::SP_DialogCancelButton);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    employeeFieldList->setObjectName(QStringLiteral("employeeFieldList"));

    auto* fields = new QHBoxLayout;
    fields->addWidget(employeeFieldLabel);
    fields->addWidget(employeeFieldList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(saveButton, &QToolButton::clicked, this, [this] { saveClicked(); });
    connect(cancelButton, &QToolButton::clicked, this, [this] { cancelClicked(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    employeeFieldList->setFocus();

    // Runs after the layout is filled, since the hint depends on it. Each dimension is taken
    // separately: a hint of 360 by 90 gives 360 by 110.
    setFixedSize(sizeHint().expandedTo(QSize(330, 110)));
    selectStoredOnCreation();
}

void EmployeeNumberFieldDialog::selectStoredOnCreation() {
    ui::runGuarded(boxes_, [&] {
        // Filling a combo box selects its first row. Clearing that first means a failed read
        // leaves nothing selected, so Save cannot store a column nobody chose.
        employeeFieldList->setCurrentIndex(-1);
        employeeFieldList->setCurrentIndex(common::findEmployeeNumberField(common::readEmployeeNumberField(iniPath_)));
    });
}

void EmployeeNumberFieldDialog::saveClicked() {
    ui::runGuarded(boxes_, [&] {
        if (auto column = common::EmployeeColumn::atIndex(employeeFieldList->currentIndex()))
            common::writeEmployeeNumberField(iniPath_, *column);
        // Not reached when the write throws, so the dialog stays open with the selection intact.
        close();
    });
}

void EmployeeNumberFieldDialog::cancelClicked() {
    ui::runGuarded(boxes_, [&] { close(); });
}

}  // namespace rostermill
