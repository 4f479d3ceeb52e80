#pragma once
// The database setup dialog: shows the main window's BioStar connection string (password
// masked), builds a new one with the connection string builder, and stores the main
// window's string in the registry value both programs share. It works on the main
// window's connection directly: what it builds stays in that connection whether or not it
// is saved; Save makes it last beyond this run of the program.
#include <QDialog>

#include <functional>
#include <string>

#include "ui/MessageBoxes.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace platform {
class OdbcConnection;
}

namespace rostermill {
// Shows the builder on parent, starting from initial; returns the built string, or initial
// when the user cancels.
using ConnectionStringBuilder = std::function<std::string(QWidget* parent, const std::string& initial)>;

class TfrmDatabaseConfig : public QDialog {
    Q_OBJECT
public:
    // connection is the main window's BioStar connection, builderParent the main window.
    TfrmDatabaseConfig(platform::OdbcConnection& connection, std::string registryRoot, ui::MessageBoxes& boxes,
                       ConnectionStringBuilder builder, QWidget* builderParent, QWidget* parent = nullptr);

    QLabel* Label3;
    QLineEdit* edConnectionString;
    QPushButton* Button1;  // "..."
    QToolButton* BitBtn1;  // "&Save"
    QToolButton* BitBtn2;  // "&Cancel"

    void FormShow();
    // "...": closes the main window's connection, builds a string from its current one and
    // gives it the result.
    void Button1Click();
    // Save: writes the main window's string (never the box's text) to the registry value in
    // its protected form and ends with OK; when it cannot be written, says why and stays open.
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showConnectionString();
    // The dialog's fixed size, again after the box has widened for a longer string.
    void fitSize();

    platform::OdbcConnection& connection_;
    std::string registryRoot_;
    ui::MessageBoxes& boxes_;
    ConnectionStringBuilder builder_;
    QWidget* builderParent_;
};

}  // namespace rostermill
