#pragma once
// The connection string builder: the programs' way to build the BioStar ODBC connection
// string (what "..." beside a connection string box opens). It offers the drivers and data
// sources the ODBC driver manager knows, fields for server, database, user and password, and
// further options; it takes an initial string apart into those fields and puts them together
// again in the standard ODBC form (platform/odbc/ConnectionString.h). "Test connection" opens the
// string as the programs do and shows the driver's answer through the given message boxes.
//
// The password is part of the returned string; on screen it is only ever shown masked.
//
// Child widgets carry object names for tests: driverChoice / dataSourceChoice (radio
// buttons), driverBox / dataSourceBox (editable combo boxes), serverEdit, databaseEdit,
// databaseBrowse, userEdit, passwordEdit, optionsEdit, previewEdit (read-only, masked, the
// whole string wrapped over its lines), testButton, and the QDialogButtonBox "buttons" with
// OK and Cancel.
#include "platform/odbc/ConnectionString.h"
#include "ui/MessageBoxes.h"
#include "ui/StoredText.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace ui {

// Shows the builder modally on parent with initial taken apart into its fields. Returns the
// string built when the user presses OK, and initial unchanged otherwise.
std::string buildConnectionString(QWidget* parent, const std::string& initial, MessageBoxes& boxes);

// The preview's text: the masked string, free to break after each ";" (where a zero-width
// space is put), so that a line never ends inside "PWD=********".
QString previewText(const QString& connectionString);

class ConnectionStringDialog : public QDialog {
    Q_OBJECT
public:
    // The driver and data source lists default to what the driver manager knows.
    ConnectionStringDialog(const std::string& initial, MessageBoxes& boxes, QWidget* parent = nullptr);
    ConnectionStringDialog(const std::string& initial, MessageBoxes& boxes, const std::vector<std::string>& drivers,
                           const std::vector<std::string>& dataSources, QWidget* parent = nullptr);

    // The fields as they stand, and the string they make (password included).
    platform::ConnectionStringParts parts() const;
    std::string connectionString() const;
    // Fills the fields from a string.
    void setConnectionString(const std::string& text);

    // The "Test connection" button's action: opens the current string and shows the answer.
    void testConnectionClicked();
    // The database box's browse button: a file dialog for the database file.
    void browseDatabaseClicked();
    // OK: the string is taken only when every field is one the code page can hold.
    void okClicked();

private:
    void updateState();

    MessageBoxes& boxes_;
    QRadioButton* driverChoice_;
    QRadioButton* dataSourceChoice_;
    QComboBox* driverBox_;
    QComboBox* dataSourceBox_;
    QLineEdit* serverEdit_;
    QLineEdit* databaseEdit_;
    QLineEdit* userEdit_;
    QLineEdit* passwordEdit_;
    QLineEdit* optionsEdit_;
    QPlainTextEdit* previewEdit_;
    // Each field's text as taken from the initial string, given back byte for byte until
    // the user edits it.
    std::optional<StoredText> driver_, dataSource_, server_, database_, user_, password_, options_;
};

}  // namespace ui
