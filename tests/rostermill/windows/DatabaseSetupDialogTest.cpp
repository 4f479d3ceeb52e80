// The database setup dialog: it shows the main window's connection string masked, builds
// on that connection, and stores the connection's string, never the box's text.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <string>
#include <vector>

#include "common/BioStarConnectionString.h"
#include "platform/odbc/OdbcConnection.h"
#include "rostermill/windows/DatabaseSetupDialog.h"
#include "rostermill/windows/EmployeeNumberFieldDialog.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/support/OnScreen.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TempDir.h"

using rostermill::DatabaseSetupDialog;
using testing_support::TempDir;

namespace {

// Gives each test its own folder, registry, message boxes and connection. The dialog takes the
// connection, the registry path and the boxes from here, so the tests can look at all three after
// a click.
class DatabaseConfig : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, so it must stay declared after it. The fixture only names this path and puts
    // nothing there, which lets one test place a plain file in the way.
    std::string registry = dir.path() + "hklm";
    testing_support::ScriptedMessageBoxes boxes;
    platform::OdbcConnection connection;
    // The string each builder call was started with, in order, so a test can also see how often
    // the builder ran.
    std::vector<std::string> builderStartedWith;
    std::string builderAnswer;  // empty: the user cancels the builder

    // Stands in for the real builder window. The lambda reads builderAnswer when it is called, so
    // a test may set the answer at any time before the click. It captures this, so it must not
    // outlive the fixture. A cancel is played by handing the initial string back unchanged.
    rostermill::ConnectionStringBuilder builder() {
        return [this](QWidget*, const std::string& initial) {
            builderStartedWith.push_back(initial);
            return builderAnswer.empty() ? initial : builderAnswer;
        };
    }
    // Reads the registry and not the dialog, so it shows what a later start would find.
    std::string stored() const { return common::readConnectionString(registry); }
};

TEST_F(DatabaseConfig, ShowsTheConnectionsStringWithThePasswordMasked) {
    connection.setConnectionString("Driver=SQLite3;Database=/data/BioStar.db;UID=sa;PWD=Secret7;");
    DatabaseSetupDialog dialog(connection, registry, boxes, builder(), nullptr);
    dialog.show();
    const auto shown = dialog.connectionStringEdit->text().toStdString();
    EXPECT_NE(shown.find("Database=/data/BioStar.db"), std::string::npos);
    // Looks for the password itself, so the test does not depend on how the mask is drawn.
    EXPECT_EQ(shown.find("Secret7"), std::string::npos);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Database Setup");
    EXPECT_EQ(dialog.buildConnectionStringButton->toolTip().toStdString(), "Build Connection String");
}

// The box holds the masked text, so saving that text would lose the password. The test types into
// the box, saves, and expects the full string with its password back from the registry.
TEST_F(DatabaseConfig, TheBoxTakesNoTypingAndSaveStoresTheConnectionsString) {
    connection.setConnectionString("Driver=SQLite3;Database=/data/BioStar.db;PWD=Secret7;");
    DatabaseSetupDialog dialog(connection, registry, boxes, builder(), nullptr);
    dialog.show();
    const QString before = dialog.connectionStringEdit->text();
    EXPECT_TRUE(dialog.connectionStringEdit->isReadOnly());
    EXPECT_TRUE(dialog.connectionStringEdit->toolTip().contains("\"...\" button"));
    // Sends real key events, as the read-only flag alone would not prove that the text stays the
    // same.
    QTest::keyClicks(dialog.connectionStringEdit, "Driver=Typed;Database=elsewhere;");
    EXPECT_EQ(dialog.connectionStringEdit->text(), before);
    dialog.saveButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored(), "Driver=SQLite3;Database=/data/BioStar.db;PWD=Secret7;");
    // Reads the raw file, because stored() gives the password back in plain form and could not
    // show how it lies on disk.
    EXPECT_EQ(testing_support::readFile(registry + "/Software/BioStar to Hourwise Rerodidi.reg").find("Secret7"),
              std::string::npos)
        << "the registry holds the protected form";
}

// The dialog keeps its size when the builder gives a longer string: the box shows the
// short one whole, the long one from its start, and its tooltip carries it whole.
TEST_F(DatabaseConfig, ALongerStringKeepsTheDialogsSize) {
    connection.setConnectionString("Driver=SQLite3;Database=/data/BioStar.db;");
    builderAnswer =
        "DRIVER={SQLite3};DATABASE=/var/lib/clockferry/sites/north-east-warehouse/attendance/"
        "BioStar-replica-for-the-night-shift.db;StepAPI=1;NoCreat=1;Timeout=30000";
    DatabaseSetupDialog dialog(connection, registry, boxes, builder(), nullptr);
    dialog.show();
    const QSize usual = dialog.size();
    // Checks the premise that the short string fits the box, so the size kept below is one that
    // suited the usual text.
    EXPECT_TRUE(testing_support::showsWholeText(dialog.connectionStringEdit));
    dialog.buildConnectionStringButton->click();
    // The answer has no password, so masking changes nothing and the whole text can be compared.
    EXPECT_EQ(dialog.connectionStringEdit->text().toStdString(), builderAnswer);
    EXPECT_EQ(dialog.size(), usual);
    // QLineEdit scrolls to its cursor, and setText leaves the cursor at the end. At position 0 the
    // box shows the start of a long string; otherwise it would show its tail.
    EXPECT_EQ(dialog.connectionStringEdit->cursorPosition(), 0);
    // The tooltip breaks the string over several lines, so the breaks are taken out first. Only
    // its start is compared, since the hint about the "..." button may follow.
    EXPECT_TRUE(dialog.connectionStringEdit->toolTip().remove('\n').startsWith(QString::fromStdString(builderAnswer)));
}

// The registry holds a string but the connection has none. The dialog must not fall back on the
// stored one: Save writes what the connection has, over the old value.
TEST_F(DatabaseConfig, SaveWithNoStringStoresTheEmptyString) {
    common::writeConnectionString(registry, "Driver=SQLite3;Database=/old.db;");
    DatabaseSetupDialog dialog(connection, registry, boxes, builder(), nullptr);
    dialog.saveClicked();
    EXPECT_EQ(stored(), "");
}

// The builder's answer goes to the connection at once, and only Save writes it to the registry.
// Cancel therefore leaves the two different: /old.db stored, /new.db on the connection. Code that
// opens the dialog must expect a changed connection even after Rejected.
TEST_F(DatabaseConfig, BuiltThenCancelledKeepsTheRegistryButChangesTheConnection) {
    common::writeConnectionString(registry, "Driver=SQLite3;Database=/old.db;");
    connection.setConnectionString("Driver=SQLite3;Database=/old.db;");
    builderAnswer = "Driver=SQLite3;Database=/new.db;";
    DatabaseSetupDialog dialog(connection, registry, boxes, builder(), nullptr);
    dialog.show();
    dialog.buildConnectionStringButton->click();
    // One entry means one call, started with the connection's own string.
    EXPECT_EQ(builderStartedWith, std::vector<std::string>{"Driver=SQLite3;Database=/old.db;"});
    EXPECT_EQ(dialog.connectionStringEdit->text().toStdString(), "Driver=SQLite3;Database=/new.db;");
    dialog.cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(stored(), "Driver=SQLite3;Database=/old.db;");
    EXPECT_EQ(connection.connectionString(), "Driver=SQLite3;Database=/new.db;");
}

// Uses a real database file, because the connection has to be open before the builder starts.
// builderAnswer is left unset, so the builder hands back the string it was given.
TEST_F(DatabaseConfig, CancelledBuilderLeavesTheStringButClosesTheConnection) {
    fixtures::BioStarFixture bioStar(dir.file("BioStar.db"));
    connection.setConnectionString(bioStar.connectionString());
    connection.open();
    ASSERT_TRUE(connection.isOpen());
    DatabaseSetupDialog dialog(connection, registry, boxes, builder(), nullptr);
    dialog.buildConnectionStringClicked();
    // Starting the builder costs the open connection even when nothing changes, so the owner has
    // to open it again.
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(connection.connectionString(), bioStar.connectionString());
    EXPECT_TRUE(boxes.shown().empty());
}

// A key that cannot be opened or created (here a file stands where the registry folder
// belongs, which root cannot get past either): nothing is written, the user is told what and
// why, and the dialog stays open; once the key can be made, Save stores the string.
TEST_F(DatabaseConfig, KeyThatCannotBeMadeIsSaidAndKeepsTheDialogOpen) {
    // No folder can be made beneath a plain file, whatever rights the user has.
    testing_support::writeFile(registry, "a file where the registry folder should be");
    connection.setConnectionString("Driver=SQLite3;Database=/data/BioStar.db;");
    DatabaseSetupDialog dialog(connection, registry, boxes, builder(), nullptr);
    dialog.show();
    dialog.saveButton->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Must stop the test when no box was shown, because front() on an empty vector is undefined.
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    const std::string text = boxes.texts(testing_support::BoxKind::Error).front();
    // rfind with position 0 matches only at the very start, so the message has to open with this
    // sentence, followed directly by a carriage return.
    EXPECT_EQ(text.rfind("The connection string has not been saved.\r", 0), 0u) << text;
    EXPECT_NE(text.find("\"" + registry + "\""), std::string::npos) << text;
    EXPECT_EQ(testing_support::readFile(registry), "a file where the registry folder should be");

    // The same dialog is used again, which shows that a failed Save leaves it able to try once
    // more.
    std::filesystem::remove(registry);
    dialog.saveButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored(), "Driver=SQLite3;Database=/data/BioStar.db;");
}

}  // namespace

namespace {

// A 400-character connection string, as a long SQL Server path and its options make one.
std::string fourHundredCharacters() {
    std::string text =
        "Driver={ODBC Driver 18 for SQL Server};Server=tcp:biostar.example.local,1433;Database=BioStar;"
        "UID=biostar_reader;PWD=secret;Encrypt=yes;TrustServerCertificate=yes;AttachDbFileName=";
    while (text.size() < 396) text += "/srv/replicas/north-east-warehouse";
    // The text starts with 180 characters and each added piece has 34, so seven pieces bring it to
    // 418. The cut to 396 leaves room for the four characters of ".mdf", which makes 400 exactly.
    text.resize(396);
    return text + ".mdf";
}

}  // namespace

// Both dialogs, opened over a main window moved to the screen's corner, lie wholly on a 1024
// by 768 screen, centred on it; the setup dialog keeps its size with a 400-character string.
TEST_F(DatabaseConfig, TheDialogsAreCentredOnTheScreenWhateverTheString) {
    QWidget mainWindow;
    // The middle of this window lies near (153, 120), that of a 1024 by 768 screen at (512, 384).
    // A dialog centred on its parent would therefore fail.
    mainWindow.setGeometry(0, 0, 307, 240);
    mainWindow.show();
    connection.setConnectionString("Driver=SQLite3;Database=/data/BioStar.db;");
    QSize usual;
    {
        // Lives in its own block so that it is gone before the connection gets the long string.
        // Only its usual size is kept.
        DatabaseSetupDialog dialog(connection, registry, boxes, builder(), &mainWindow);
        dialog.show();
        usual = dialog.size();
    }
    connection.setConnectionString(fourHundredCharacters());
    // Makes sure the connection kept the string whole; a shortened one would make the size check
    // below prove little.
    ASSERT_EQ(connection.connectionString().size(), 400u);
    DatabaseSetupDialog setup(connection, registry, boxes, builder(), &mainWindow);
    rostermill::EmployeeNumberFieldDialog field(dir.file("Rostermill.INI"), boxes, &mainWindow);
    // The element type is spelled out because the two dialogs are of different classes. Each is
    // hidden again before the next is shown, so they are looked at one at a time.
    for (QWidget* dialog : std::vector<QWidget*>{&setup, &field}) {
        dialog->show();
        EXPECT_TRUE(testing_support::liesWhollyOnScreen(dialog)) << dialog->windowTitle().toStdString();
        EXPECT_TRUE(testing_support::centredOnScreen(dialog)) << dialog->windowTitle().toStdString();
        dialog->hide();
    }
    EXPECT_EQ(setup.size(), usual);
    // The loop has hidden the dialog, so it is shown again before its buttons are looked for on
    // the screen. A box stretched by the long string could have pushed them off it.
    setup.show();
    for (QWidget* part : std::vector<QWidget*>{setup.buildConnectionStringButton, setup.cancelButton})
        EXPECT_TRUE(testing_support::widgetOnScreen(part)) << part->objectName().toStdString();
}
