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
#include "ui/WindowEnvironment.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace platform {
class OdbcConnection;
}

namespace rostermill {

using ui::ConnectionStringBuilder;

class DatabaseSetupDialog : public QDialog {
    Q_OBJECT
public:
    // connection is the main window's BioStar connection, builderParent the main window.
    DatabaseSetupDialog(platform::OdbcConnection& connection, std::string registryRoot, ui::MessageBoxes& boxes,
                        ConnectionStringBuilder builder, QWidget* builderParent, QWidget* parent = nullptr);

    QLabel* connectionStringLabel;
    QLineEdit* connectionStringEdit;
    QPushButton* buildConnectionStringButton;  // "..."
    QToolButton* saveButton;                   // "&Save"
    QToolButton* cancelButton;                 // "&Cancel"

    void loadOnShow();
    // "...": closes the main window's connection, builds a string from its current one and
    // gives it the result.
    void buildConnectionStringClicked();
    // Save: writes the main window's string (never the box's text) to the registry value in
    // its protected form and ends with OK; when it cannot be written, says why and stays open.
    void saveClicked();
    void cancelClicked();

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
