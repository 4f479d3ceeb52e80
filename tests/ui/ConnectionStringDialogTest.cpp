/*
 * Drives the connection string builder through its child widgets, found by object name: a dialog
 * is made from an initial string, fields are read or changed, and the composed string is compared
 * whole. Message boxes go to a recorder, except in the one test of the real boxes, so nothing
 * blocks. Where a call returns only after a window has closed, the action on that window is
 * registered with whenShown beforehand. The connection tests go to the real ODBC drivers and use
 * SQLite files in a temporary folder.
 */
#include <gtest/gtest.h>

#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/ConnectionTest.h"
#include "platform/odbc/OdbcCatalog.h"
#include "tests/support/EventWaiting.h"
#include "tests/support/OnScreen.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TempDir.h"
#include "ui/ConnectionStringDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

using testing_support::BoxKind;
using ui::ConnectionStringDialog;

namespace {

// Uses EXPECT because ASSERT needs a function that returns void. The null pointer is still
// returned, so the printed name tells which object name no longer matches the dialog.
template <class T>
T* child(QWidget* dialog, const char* name) {
    T* found = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Finds the button by its standard role, so the test does not depend on the button's wording.
void press(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    child<QDialogButtonBox>(dialog, "buttons")->button(which)->click();
}

// The preview's text without the zero-width spaces that let its lines break after ";".
QString shownPreview(QWidget* dialog) {
    return child<QPlainTextEdit>(dialog, "previewEdit")->toPlainText().remove(QChar(0x200B));
}

// Handed to the dialog in place of the machine's own lists. The order matters, because tests pick
// entries by index: driver 0 is SQLite3, driver 2 is the SQL Server one, and data source 1 is
// Archive.
const std::vector<std::string> kDrivers{"SQLite3", "FreeTDS", "ODBC Driver 17 for SQL Server"};
const std::vector<std::string> kDataSources{"BioStar", "Archive"};

}  // namespace

// Asks the machine itself, so the SQLite driver must be registered under exactly this name. The
// tests below that open a database name it the same way.
TEST(OdbcCatalog, ListsTheInstalledSqliteDriver) {
    const std::vector<std::string> drivers = platform::installedOdbcDrivers();
    EXPECT_NE(std::find(drivers.begin(), drivers.end(), "SQLite3"), drivers.end());
}

// Each test gets a fresh recorder. The dialogs are locals of the test bodies, so they are gone
// before the recorder they refer to.
class ConnectionStringDialogTest : public ::testing::Test {
protected:
    testing_support::ScriptedMessageBoxes boxes;
};

// The keys of the known fields come back in capitals, so "Driver" and "Server" turn into "DRIVER"
// and "SERVER", while the option "Encrypt=no" keeps its spelling and goes last.
TEST_F(ConnectionStringDialogTest, TakesTheInitialStringApartIntoItsFields) {
    ConnectionStringDialog dialog(
        "Driver={ODBC Driver 17 for SQL Server};Server=db01;Database=BioStar;UID=sa;PWD=s3cret;Encrypt=no", boxes,
        kDrivers, kDataSources);
    EXPECT_TRUE(child<QRadioButton>(&dialog, "driverChoice")->isChecked());
    // The index shows that the entry already in the list was chosen and no second one was added
    // for it.
    EXPECT_EQ(child<QComboBox>(&dialog, "driverBox")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(&dialog, "driverBox")->currentText(), "ODBC Driver 17 for SQL Server");
    EXPECT_FALSE(child<QComboBox>(&dialog, "dataSourceBox")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&dialog, "serverEdit")->text(), "db01");
    EXPECT_EQ(child<QLineEdit>(&dialog, "databaseEdit")->text(), "BioStar");
    EXPECT_EQ(child<QLineEdit>(&dialog, "userEdit")->text(), "sa");
    EXPECT_EQ(child<QLineEdit>(&dialog, "passwordEdit")->text(), "s3cret");
    EXPECT_EQ(child<QLineEdit>(&dialog, "optionsEdit")->text(), "Encrypt=no");
    EXPECT_EQ(dialog.connectionString(),
              "DRIVER={ODBC Driver 17 for SQL Server};SERVER=db01;DATABASE=BioStar;UID=sa;"
              "PWD=s3cret;Encrypt=no");
}

// "Elsewhere" is not among the data sources offered, yet it must be shown and given back.
// Otherwise opening the builder on another machine's string would lose the name.
TEST_F(ConnectionStringDialogTest, ChoosesTheDataSourceWhenTheStringNamesOne) {
    ConnectionStringDialog dialog("DSN=Elsewhere;UID=u", boxes, kDrivers, kDataSources);
    EXPECT_TRUE(child<QRadioButton>(&dialog, "dataSourceChoice")->isChecked());
    EXPECT_EQ(child<QComboBox>(&dialog, "dataSourceBox")->currentText(), "Elsewhere");
    EXPECT_FALSE(child<QComboBox>(&dialog, "driverBox")->isEnabled());
    EXPECT_EQ(dialog.connectionString(), "DSN=Elsewhere;UID=u");
}

TEST_F(ConnectionStringDialogTest, ShowsThePasswordOnlyMasked) {
    // Unusual enough not to turn up by chance in a label or in the title.
    const std::string secret = "Xy9secretPW";
    ConnectionStringDialog dialog("DRIVER={SQLite3};Database=a.db;PWD=" + secret, boxes, kDrivers, kDataSources);
    auto* password = child<QLineEdit>(&dialog, "passwordEdit");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    const QString preview = shownPreview(&dialog);
    // The mask has eight asterisks although the password has eleven characters, so its length does
    // not show either.
    EXPECT_EQ(preview, "DRIVER={SQLite3};DATABASE=a.db;PWD=********");
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        // Fields with another echo mode do not draw their text as it is, so only the normal ones
        // are searched.
        if (edit != password && edit->echoMode() == QLineEdit::Normal) {
            EXPECT_FALSE(edit->text().contains(QString::fromStdString(secret))) << edit->objectName().toStdString();
        }
    }
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(QString::fromStdString(secret)));
    }
    EXPECT_FALSE(dialog.windowTitle().contains(QString::fromStdString(secret)));
}

// The preview holds the whole string, wrapped: nothing scrolls out of sight.
TEST_F(ConnectionStringDialogTest, ThePreviewShowsALongStringWhole) {
    // Already in the form the builder composes, with capital keys and its order of fields, so that
    // the preview can be compared with the masked initial string directly. It must also stay too
    // long for one line, or the wrapping would go untested.
    const std::string initial =
        "DRIVER={ODBC Driver 17 for SQL Server};SERVER=tcp:biostar.example.local,1433;DATABASE=BioStar;"
        "UID=biostar_reader;PWD=secret;Encrypt=yes;TrustServerCertificate=yes;ApplicationIntent=ReadOnly";
    ConnectionStringDialog dialog(initial, boxes, kDrivers, kDataSources);
    dialog.show();
    auto* preview = child<QPlainTextEdit>(&dialog, "previewEdit");
    EXPECT_EQ(preview->toPlainText().remove(QChar(0x200B)).toStdString(),
              platform::maskConnectionStringPasswords(initial));
    EXPECT_TRUE(preview->isReadOnly());
    // A scroll bar whose maximum is 0 has nowhere to go. The ranges come from the layout, which is
    // why the dialog is shown first.
    EXPECT_EQ(preview->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(preview->verticalScrollBar()->maximum(), 0) << "every line in view";
}

// DRIVER gives way to DSN, and the database stays. The preview is checked too, since it has to
// follow a change of the choice as well as a change of the text.
TEST_F(ConnectionStringDialogTest, SwitchingToADataSourceDropsTheDriver) {
    ConnectionStringDialog dialog("DRIVER={SQLite3};Database=a.db", boxes, kDrivers, kDataSources);
    child<QRadioButton>(&dialog, "dataSourceChoice")->setChecked(true);
    child<QComboBox>(&dialog, "dataSourceBox")->setCurrentIndex(1);
    EXPECT_EQ(dialog.connectionString(), "DSN=Archive;DATABASE=a.db");
    EXPECT_EQ(shownPreview(&dialog), "DSN=Archive;DATABASE=a.db");
}

TEST_F(ConnectionStringDialogTest, OkReturnsTheComposedString) {
    // Runs while the builder is open: buildConnectionString below does not return until OK has
    // been pressed here.
    testing_support::whenShown<ConnectionStringDialog>([](ConnectionStringDialog* dialog) {
        auto* driver = child<QComboBox>(dialog, "driverBox");
        // No lists are passed in on this path, so the place of the driver is not known and it is
        // looked up by its text.
        driver->setCurrentIndex(driver->findText("SQLite3"));
        child<QLineEdit>(dialog, "databaseEdit")->setText("/data/Bio Star;1.db");
        child<QLineEdit>(dialog, "userEdit")->setText("reader");
        child<QLineEdit>(dialog, "passwordEdit")->setText("p}w");
        child<QLineEdit>(dialog, "optionsEdit")->setText("Timeout = 5 ; NoTXN=1");
        press(dialog, QDialogButtonBox::Ok);
    });
    // The path is put in braces because of its semicolon. In the password "p}w" the closing brace
    // is doubled inside the outer pair, which gives "{p}}w}". The blanks around the option's
    // equals sign and semicolon are dropped.
    EXPECT_EQ(ui::buildConnectionString(nullptr, "", boxes),
              "DRIVER={SQLite3};DATABASE={/data/Bio Star;1.db};UID=reader;PWD={p}}w};Timeout=5;NoTXN=1");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ConnectionStringDialogTest, CancelReturnsTheInitialStringUnchanged) {
    // Not in the form the builder composes, so that any rewriting would show.
    const std::string initial = "driver=SQLite3; database = old.db ;pwd={x};;";
    testing_support::whenShown<ConnectionStringDialog>([](ConnectionStringDialog* dialog) {
        // Without an edit there would be nothing for Cancel to discard.
        child<QLineEdit>(dialog, "databaseEdit")->setText("new.db");
        press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(ui::buildConnectionString(nullptr, initial, boxes), initial);
}

// The close comes from the window and not from a button. The test also checks that the parent
// given to buildConnectionString becomes the dialog's parent.
TEST_F(ConnectionStringDialogTest, ClosingTheWindowCountsAsCancel) {
    QWidget parent;
    testing_support::whenShown<ConnectionStringDialog>([&](ConnectionStringDialog* dialog) {
        EXPECT_EQ(dialog->parentWidget(), &parent);
        dialog->close();
    });
    EXPECT_EQ(ui::buildConnectionString(&parent, "DSN=x", boxes), "DSN=x");
}

// For tests that really try to connect. The folder gives each of them database files of its own,
// removed when the test ends.
class ConnectionTestButton : public ::testing::Test {
protected:
    testing_support::TempDir folder;
    testing_support::ScriptedMessageBoxes boxes;
};

TEST_F(ConnectionTestButton, ReportsSuccessForAnOpenableDatabase) {
    const std::string database = folder.file("BioStar.db");
    testing_support::writeFile(database, "");  // an empty file is an empty SQLite database
    ConnectionStringDialog dialog("DRIVER={SQLite3};Database=" + database, boxes);
    child<QPushButton>(&dialog, "testButton")->click();
    EXPECT_EQ(boxes.shown(),
              (std::vector<testing_support::ShownBox>{{BoxKind::Information, "Test connection succeeded."}}));
}

TEST_F(ConnectionTestButton, ShowsTheDriversMessageOnFailure) {
    // The string names no server, database or data source, so the box opens with the plain
    // sentence and a line break. With a name to give, the opening is the longer one checked in
    // UnopenedDatabase.
    ConnectionStringDialog dialog("DRIVER={No Such Driver};PWD=TopSecret", boxes);
    // Calls the handler directly; the test above goes through the button.
    dialog.testConnectionClicked();
    ASSERT_EQ(boxes.shown().size(), 1u);
    const testing_support::ShownBox& box = boxes.shown().front();
    EXPECT_EQ(box.kind, BoxKind::Error);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(box.text.rfind("Test connection failed.\n", 0), 0u) << box.text;
    // Something must follow the opening line: the driver's own message, whose wording is left
    // open.
    EXPECT_GT(box.text.size(), std::string("Test connection failed.\n").size());
    EXPECT_EQ(box.text.find("TopSecret"), std::string::npos);
}

// A SQLite database that is not there is reported, never created (the driver would make an
// empty one): a misspelt file name, or a folder that does not exist.
struct MissingDatabaseCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* relativePath;
};

// WithParamInterface adds the parameter to the existing fixture, so the folder and the boxes come
// from ConnectionTestButton.
class MissingSqliteDatabase : public ConnectionTestButton, public ::testing::WithParamInterface<MissingDatabaseCase> {};

TEST_P(MissingSqliteDatabase, IsReportedByNameAndNotCreated) {
    // The rightly spelt database is there, so in the first case only the swapped letters of
    // "BioStra.db" keep the file from being found.
    testing_support::writeFile(folder.file("BioStar.db"), "");
    const std::string database = folder.file(GetParam().relativePath);
    ConnectionStringDialog dialog("DRIVER={SQLite3};Database=" + database, boxes);
    dialog.testConnectionClicked();
    EXPECT_EQ(boxes.shown(), (std::vector<testing_support::ShownBox>{
                                 {BoxKind::Error, "Test connection failed: " + database + " does not exist"}}));
    // Looked at after the attempt, since it is the attempt to connect that could have made the
    // file.
    EXPECT_FALSE(testing_support::fileExists(database));
}

INSTANTIATE_TEST_SUITE_P(Paths, MissingSqliteDatabase,
                         ::testing::Values(MissingDatabaseCase{"MisspeltName", "BioStra.db"},
                                           MissingDatabaseCase{"MissingFolder", "no/such/folder/BioStar.db"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A database the driver cannot open is named in the box, before the driver's own words.
struct UnopenedCase {
    const char* name;
    std::string connection;  // "<folder>" stands for the test's folder
    // The words by which the box should name the database. They can hold the same placeholder as
    // the connection string.
    std::string named;
};

class UnopenedDatabase : public ConnectionTestButton, public ::testing::WithParamInterface<UnopenedCase> {};

TEST_P(UnopenedDatabase, IsNamedInTheBox) {
    std::string connection = GetParam().connection;
    std::string named = GetParam().named;
    // The folder is known only once the test runs, so it is filled in here, in both texts. The
    // placeholder is eight characters long, and the path put in its place ends with a separator.
    for (std::string* text : {&connection, &named})
        if (auto at = text->find("<folder>"); at != std::string::npos) text->replace(at, 8, folder.path());
    ConnectionStringDialog dialog(connection, boxes);
    dialog.testConnectionClicked();
    ASSERT_EQ(boxes.texts(BoxKind::Error).size(), 1u);
    const std::string text = boxes.texts(BoxKind::Error).front();
    // For the server case this is "Test connection failed: server db01, database BioStar could not
    // be opened." and a line break. The driver's message begins on the next line.
    const std::string opening = "Test connection failed: " + named + " could not be opened.\n";
    EXPECT_EQ(text.rfind(opening, 0), 0u) << text;
    EXPECT_GT(text.size(), opening.size()) << "the driver's message follows";
}

// The folder in the first case exists, so it is not reported as missing, and the failure has to
// come from opening it. The other two cases need a driver and a data source that the machine does
// not have under these names.
INSTANTIATE_TEST_SUITE_P(
    Strings, UnopenedDatabase,
    ::testing::Values(UnopenedCase{"SqliteFolderInsteadOfAFile", "DRIVER={SQLite3};Database=<folder>", "<folder>"},
                      UnopenedCase{"Server", "DRIVER={No Such Driver};SERVER=db01;DATABASE=BioStar;PWD=x",
                                   "server db01, database BioStar"},
                      UnopenedCase{"DataSource", "DSN=NoSuchSource", "data source NoSuchSource"}),
    [](const auto& info) { return std::string(info.param.name); });

// The boxes are made for the outer window, but the answer must appear over the builder, which is
// in front while the user tests the connection.
TEST(ConnectionTestButtonWithRealBoxes, ShowsTheAnswerOverTheBuilder) {
    QWidget window;
    ui::QtMessageBoxes boxes(&window);
    ConnectionStringDialog dialog("DRIVER={No Such Driver}", boxes, &window);
    QWidget* boxParent = nullptr;
    QString text;
    // The parent and the text are copied out here, because the box is looked at only while it is
    // up. Its OK button must be clicked as well, or the click on the test button below would not
    // return.
    testing_support::whenShown<QMessageBox>([&](QMessageBox* box) {
        boxParent = box->parentWidget();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    child<QPushButton>(&dialog, "testButton")->click();
    EXPECT_EQ(boxParent, &dialog);
    EXPECT_TRUE(text.startsWith("Test connection failed.\n")) << text.toStdString();
}

// The name must not be a data source configured on the machine. The message must not be empty,
// because the box has nothing else to say about the cause.
TEST(TestConnection, NeverPrompts) {
    // A string that lacks what the driver needs fails instead of opening a driver dialog.
    const platform::ConnectionTestResult result = platform::testConnection("DSN=NoSuchSource");
    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(result.message.empty());
}

// A string whose fields hold a site's 8-bit letters (a path, user and password in
// Windows-1252): shown as those letters, given back byte for byte, an edited field in the
// same code page; one holding a character the code page lacks is refused at OK, naming the
// field, and the builder stays open.
TEST_F(ConnectionStringDialogTest, FieldsGoThroughTheCodePageAndARefusedOneKeepsTheBuilderOpen) {
    // A hex escape takes in every hex digit after it, so each one here is followed by a character
    // that is not one, such as the full stop or the "r". Keep to that when changing the texts.
    const std::string initial = "DRIVER={SQLite3};DATABASE=/data/caf\xE9.db;UID=j\xF6rg;PWD=pa\xE9ss;Opt=\xA3";
    ConnectionStringDialog dialog(initial, boxes, kDrivers, kDataSources);
    // Checked before any edit: reading the string into the fields and composing it again must not
    // change a byte.
    EXPECT_EQ(dialog.connectionString(), initial);
    // The same letter is the single byte E9 in Windows-1252 and the pair C3 A9 in UTF-8, so the
    // field holds the letter and not the raw byte.
    EXPECT_EQ(child<QLineEdit>(&dialog, "databaseEdit")->text(), QString::fromUtf8("/data/caf\xC3\xA9.db"));
    // Only the capital J is new; the next letter must come back as the byte F6, and the fields not
    // touched must keep theirs.
    child<QLineEdit>(&dialog, "userEdit")->setText(QString::fromUtf8("J\xC3\xB6rg"));
    EXPECT_EQ(dialog.connectionString(),
              "DRIVER={SQLite3};DATABASE=/data/caf\xE9.db;UID=J\xF6rg;PWD=pa\xE9ss;Opt=\xA3");

    // C5 81 is U+0141, an L with a stroke, which Windows-1252 does not have.
    child<QLineEdit>(&dialog, "passwordEdit")->setText(QString::fromUtf8("pa\xC5\x81ss"));
    // The preview names the field at once, before OK is pressed.
    EXPECT_TRUE(shownPreview(&dialog).contains("\"Password\"")) << shownPreview(&dialog).toStdString();
    // Being visible after OK proves something only if the dialog was visible before it.
    dialog.show();
    press(&dialog, QDialogButtonBox::Ok);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.texts(BoxKind::Error).size(), 1u);
    EXPECT_NE(boxes.texts(BoxKind::Error).front().find("\"Password\""), std::string::npos);
}

// The driver's name is in no list and holds an 8-bit letter. It must survive unchanged until
// another driver is chosen, and then be replaced completely.
TEST_F(ConnectionStringDialogTest, ADriverNameNotInTheListKeepsItsBytes) {
    const std::string initial = "DRIVER={Pilote \xE9tendu};DATABASE=x";
    ConnectionStringDialog dialog(initial, boxes, kDrivers, kDataSources);
    EXPECT_EQ(dialog.connectionString(), initial);
    child<QComboBox>(&dialog, "driverBox")->setCurrentIndex(0);
    EXPECT_EQ(dialog.connectionString(), "DRIVER={SQLite3};DATABASE=x");
}

TEST_F(ConnectionStringDialogTest, StartsInItsFirstFieldAndEveryButtonShowsFocus) {
    ConnectionStringDialog dialog("DRIVER={SQLite3};Database=a.db", boxes, kDrivers, kDataSources);
    // Without an active window the application has no focus widget, so the checks below would mean
    // nothing.
    ASSERT_TRUE(testing_support::activate(&dialog));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The string names a driver, so the choice for drivers is the one checked when the builder
    // opens.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "driverChoice");
    for (QAbstractButton* button : testing_support::focusableButtons(&dialog))
        EXPECT_TRUE(testing_support::showsFocus(button)) << button->text().toStdString();
    dialog.hide();
}

// Opened over a window moved to the screen's corner, the builder is centred on the screen.
TEST_F(ConnectionStringDialogTest, OpensCentredOnTheScreenWhereverItsParentIs) {
    QWidget parent;
    // The middle of this window is at about (1030, 760). A dialog placed over its parent would be
    // centred there, which tells the two placements apart.
    parent.setGeometry(880, 660, 300, 200);
    parent.show();
    ConnectionStringDialog dialog("DRIVER={SQLite3};DATABASE=/data/BioStar.db", boxes, kDrivers, kDataSources, &parent);
    dialog.show();
    EXPECT_TRUE(testing_support::liesWhollyOnScreen(&dialog));
    EXPECT_TRUE(testing_support::centredOnScreen(&dialog));
}
