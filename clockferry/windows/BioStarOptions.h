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

class TfrmSytemSetup : public QDialog {
    Q_OBJECT
public:
    // connection is the main window's BioStar connection, whose string the dialog shows and
    // replaces; state holds the in-memory Punch Loader values and delay; dataLinkParent is the
    // window the connection string builder is shown on.
    TfrmSytemSetup(QWidget* parent, const ClockferryEnvironment& environment, ClockferryState& state,
                   platform::OdbcConnection& connection, QWidget* dataLinkParent);

    void FormShow();
    void BitBtn1Click();  // Save
    void BitBtn2Click();  // Cancel
    void Button1Click();  // "...": build the connection string
    void ComboBox1Change();
    void seDelayTimeChange();

    // True once the connection string box changed since the dialog was shown.
    bool ConnectionStringChanged = false;

    QLineEdit* edConnectionString = nullptr;
    QPushButton* Button1 = nullptr;
    QComboBox* cbbCustomField = nullptr;
    QLineEdit* Edit1 = nullptr;
    QSpinBox* seDelayTime = nullptr;
    QLabel* Label8 = nullptr;
    QCheckBox* cbRunPunchloader = nullptr;
    QLineEdit* edPunchloaderLocation = nullptr;
    QToolButton* edPunchloaderLocationBrowse = nullptr;
    QCheckBox* cbRunPunchloaderMinimized = nullptr;
    QLineEdit* edUsername = nullptr;
    QLineEdit* edPassword = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void browsePunchloader();
    void showConnectionString();
    // The dialog's fixed size, again after the box has widened for a longer string.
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
