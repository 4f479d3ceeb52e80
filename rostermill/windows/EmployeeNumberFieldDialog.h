#pragma once
// The employee number field dialog: which of BioStar's twenty custom-info columns holds
// the employee number that the import reads. Modeless; several may be open at once. It
// reads the setting once, when it is made, and writes it on Save.
#include <QDialog>

#include <string>

#include "ui/MessageBoxes.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace rostermill {

class EmployeeNumberFieldDialog : public QDialog {
    Q_OBJECT
public:
    // iniPath is Rostermill's settings file. The dialog deletes itself when closed.
    EmployeeNumberFieldDialog(std::string iniPath, ui::MessageBoxes& boxes, QWidget* parent = nullptr);

    QLabel* employeeFieldLabel;
    QComboBox* employeeFieldList;
    QToolButton* saveButton;    // "&Save"
    QToolButton* cancelButton;  // "&Cancel"

    // Save: stores the column of the selected label and closes. With no selection there
    // is no column to store: nothing is written and the dialog closes all the same.
    void saveClicked();
    // Cancel: closes without writing.
    void cancelClicked();

private:
    void selectStoredOnCreation();

    std::string iniPath_;
    ui::MessageBoxes& boxes_;
};

}  // namespace rostermill
