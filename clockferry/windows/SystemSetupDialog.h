#pragma once
// The system setup dialog: the BioStar connection string, the employee number column, the
// card prefix, the timed delay, the Punch Loader start and the attendance database user
// name and password, in one place.
#include "clockferry/windows/ClockferryEnvironment.h"
#include "ui/StoredText.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace platform {
class OdbcConnection;
}

namespace clockferry {

struct ClockferryState;

class SystemSetupDialog : public QDialog {
    Q_OBJECT
public:
    // connection is the main window's BioStar connection, whose string the dialog shows and
    // replaces; state holds the in-memory Punch Loader values and delay; dataLinkParent is the
    // window the connection string builder is shown on.
    SystemSetupDialog(QWidget* parent, const ClockferryEnvironment& environment, ClockferryState& state,
                      platform::OdbcConnection& connection, QWidget* dataLinkParent);

    void loadOnShow();
    void saveClicked();                   // Save
    void cancelClicked();                 // Cancel
    void buildConnectionStringClicked();  // "...": build the connection string
    void employeeFieldChanged();
    void delayChanged();

    // True once the connection string box changed since the dialog was shown.
    bool connectionStringChanged = false;

    QLineEdit* connectionStringEdit = nullptr;
    QPushButton* buildConnectionStringButton = nullptr;
    QComboBox* employeeFieldList = nullptr;
    QLineEdit* cardPrefixEdit = nullptr;
    QSpinBox* delaySpin = nullptr;
    QLabel* delayText = nullptr;
    QCheckBox* runPunchLoaderCheck = nullptr;
    QLineEdit* punchLoaderPathEdit = nullptr;
    QToolButton* punchLoaderBrowseButton = nullptr;
    QCheckBox* runMinimizedCheck = nullptr;
    QLineEdit* userNameEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void browsePunchloader();
    void showConnectionString();
    // The dialog's fixed size, whatever the string in its box.
    void fitSize();

    const ClockferryEnvironment& environment_;
    ClockferryState& state_;
    platform::OdbcConnection& connection_;
    QWidget* dataLinkParent_;
    bool shown_ = false;
    // The stored texts as read, given back byte for byte unless edited.
    std::optional<ui::StoredText> cardPrefix_;
    std::optional<ui::StoredText> punchLoaderPath_;
    std::optional<ui::StoredText> userName_;
    std::optional<ui::StoredText> password_;
};

}  // namespace clockferry
