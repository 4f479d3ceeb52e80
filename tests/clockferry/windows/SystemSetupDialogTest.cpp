/*
 * Drives the system setup dialog against a temporary folder that stands in for the program folder
 * and holds the settings file and the registry root. A test typically seeds these, opens the
 * dialog, works its widgets or calls its click handlers directly, and then compares four places:
 * the widgets, the settings file, the credential store and the state and connection in memory.
 * Seeding has to come before opening, since the dialog shows what was stored at that moment.
 * Messages go to scripted boxes and the connection string builder is a callback answered by the
 * fixture, so neither needs a user.
 */
#include "clockferry/windows/SystemSetupDialog.h"

#include "clockferry/run/ClockferryState.h"
#include "clockferry/run/ReaderTable.h"
#include "clockferry/windows/ReaderSetupDialog.h"
#include "common/BioStarConnectionString.h"
#include "common/ConnectionSettingsStore.h"
#include "common/PasswordScrambler.h"
#include "platform/IniFile.h"
#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/OdbcConnection.h"
#include "tests/support/EventWaiting.h"
#include "tests/support/OnScreen.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TempDir.h"
#include "ui/DisplayText.h"
#include "ui/MessageBoxSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

using clockferry::SystemSetupDialog;

// Carries a password on purpose, so that the masking checks have something that must not appear.
constexpr const char* kConnection = "Driver=SQLite3;Database=/data/BioStar.db;PWD=s3cret;";

// Holds everything the dialog works on; the parameterized suites below derive from it and reuse
// its helpers.
class SystemSetupDialogTest : public ::testing::Test {
protected:
    // Order matters here: ini() opens environment.settingsPath, so the event codes can be written
    // only after that path is set. They are seeded because the tests check that saving leaves
    // "43,44" alone.
    SystemSetupDialogTest() : connection(kConnection) {
        std::filesystem::create_directories(registryRoot());
        environment.programFolder = dir.path();
        environment.settingsPath = dir.file("Clockferry.INI");
        environment.registryRoot = registryRoot();
        environment.boxes = &boxes;
        // builderAnswer is looked up when the builder is called, not when the fixture is made, so
        // a test can set it at any time before the click. Left unset, the callback returns the
        // string it was given, as a cancelled builder would.
        environment.buildConnectionString = [this](QWidget*, const std::string& initial) {
            builderCalls.push_back(initial);
            return builderAnswer ? *builderAnswer : initial;
        };
        ini().writeString("Event Codes", "Events to process", "43,44");
    }

    std::string registryRoot() const { return dir.file("hklm"); }
    // Makes a new IniFile on each call, so a check made after a save does not go through an object
    // created before it.
    platform::IniFile ini() const { return platform::IniFile(environment.settingsPath); }
    // The fallback "<missing>" tells an absent key from one stored with an empty value.
    std::string eventCodes() const { return ini().readString("Event Codes", "Events to process", "<missing>"); }

    // Builds and loads a new store each time, so what a test reads from it comes from storage and
    // not from an object it changed earlier. Problems the store reports through sink land in
    // boxes, next to the dialog's own.
    std::unique_ptr<common::ConnectionSettingsStore> loadStore() {
        auto store = std::make_unique<common::ConnectionSettingsStore>(common::StoreConfiguration::Clockferry,
                                                                       dir.path(), registryRoot(), sink);
        store->load();
        return store;
    }
    // Loads before changing the two fields, so that save() writes the rest of the store as it was
    // loaded. The password is scrambled here because the store's field holds the scrambled form.
    void storeCredentials(const std::string& user, const std::string& plainPassword) {
        auto store = loadStore();
        store->userName = user;
        store->password = common::scramblePassword(plainPassword);
        store->save();
    }

    // Uses show(), which returns at once, so the test goes on while the dialog is open. A second
    // call builds the new dialog and then destroys the previous one: references from an earlier
    // open() are dead after it, while state and connection carry over.
    SystemSetupDialog& open() {
        dialog = std::make_unique<SystemSetupDialog>(nullptr, environment, state, connection, nullptr);
        dialog->show();
        return *dialog;
    }

    testing_support::TempDir dir;
    testing_support::ScriptedMessageBoxes boxes;
    // Wraps boxes by reference and so has to be declared after it.
    ui::MessageBoxSink sink{boxes};
    clockferry::ClockferryEnvironment environment;
    clockferry::ClockferryState state;
    platform::OdbcConnection connection;
    std::optional<std::string> builderAnswer;
    std::vector<std::string> builderCalls;
    // Declared last so that it is destroyed first, while the state, connection and boxes it was
    // given still exist.
    std::unique_ptr<SystemSetupDialog> dialog;
};

TEST_F(SystemSetupDialogTest, ShowsTheSettingsAndRefreshesTheValuesInMemory) {
    auto settings = ini();
    settings.writeString("Interface", "Card Prefix", "9");
    settings.writeBool("Interface", "Run Punch Loader", true);
    settings.writeString("Interface", "Punch Loader path", "/opt/hw/Punchloader");
    settings.writeString("System", "Employee Number Field Name", "sFieldValue3");
    settings.writeInteger("Auto Download", "Delay", 120);
    storeCredentials("CLERK", "pa55");
    auto& form = open();
    EXPECT_EQ(form.cardPrefixEdit->text(), "9");
    EXPECT_TRUE(form.runPunchLoaderCheck->isChecked());
    EXPECT_FALSE(form.runMinimizedCheck->isChecked());
    EXPECT_EQ(form.punchLoaderPathEdit->text(), "/opt/hw/Punchloader");
    // The list index counts from 0 and the column names from 1, so sFieldValue3 is index 2.
    EXPECT_EQ(form.employeeFieldList->currentIndex(), 2);
    EXPECT_EQ(form.delaySpin->value(), 120);
    // 120 seconds are 2 times 60 with 0 left over; the zero seconds are still spelled out.
    EXPECT_EQ(form.delayText->text(), "seconds = 2 minutes and 0 seconds");
    EXPECT_EQ(form.userNameEdit->text(), "CLERK");
    EXPECT_EQ(form.passwordEdit->text(), "pa55");
    EXPECT_EQ(form.passwordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.connectionStringEdit->text().toStdString(), platform::maskConnectionStringPasswords(kConnection));
    EXPECT_EQ(form.connectionStringEdit->text().indexOf("s3cret"), -1);
    EXPECT_FALSE(form.connectionStringChanged);
    // Nothing has been saved yet: opening the dialog is enough to bring the state in memory up to
    // date with the file.
    EXPECT_TRUE(state.punchLoader.run);
    EXPECT_EQ(state.punchLoader.path, "/opt/hw/Punchloader");
    EXPECT_EQ(state.delaySeconds, 120);
}

TEST_F(SystemSetupDialogTest, DefaultsWithNoSettingsAtAll) {
    auto& form = open();
    EXPECT_EQ(form.punchLoaderPathEdit->text().toStdString(), dir.path() + "Punchloader");
    EXPECT_EQ(form.employeeFieldList->currentIndex(), 0);
    EXPECT_EQ(form.delaySpin->value(), 3600);
    // Minutes are the largest unit in the text, so the default of 3600 reads as 60 minutes, not as
    // an hour.
    EXPECT_EQ(form.delayText->text(), "seconds = 60 minutes and 0 seconds");
}

TEST_F(SystemSetupDialogTest, TheDelayTextFollowsTheSpinBox) {
    auto& form = open();
    form.delaySpin->setValue(90);
    EXPECT_EQ(form.delayText->text(), " = 1 minute and 30 seconds");
    form.delaySpin->setValue(30);
    EXPECT_EQ(form.delayText->text(), "seconds");
}

// One stored delay and the single value expected for it in the spin box, in the file after a save
// and in memory after a save. The name becomes the suffix of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct DelayBoundCase {
    const char* name;
    long long stored;
    int shownAndSaved;
};

class SystemSetupDelayBounds : public SystemSetupDialogTest, public ::testing::WithParamInterface<DelayBoundCase> {};

// Follows one value through the whole round: the file holds 10, opening puts 10 in memory but 30
// in the box, and an untouched save writes 30 to both. Memory is checked before and after the save
// because the bound reaches it only then.
TEST_P(SystemSetupDelayBounds, KeepsTheDelayWithinItsBounds) {
    ini().writeInteger("Auto Download", "Delay", GetParam().stored);
    auto& form = open();
    EXPECT_EQ(state.delaySeconds, GetParam().stored);  // in memory as read
    EXPECT_EQ(form.delaySpin->value(), GetParam().shownAndSaved);
    form.saveClicked();
    // The fallback of -1 lies outside the bounds, so a key that was not written cannot pass for a
    // saved delay.
    EXPECT_EQ(ini().readInteger("Auto Download", "Delay", -1), GetParam().shownAndSaved);
    EXPECT_EQ(state.delaySeconds, GetParam().shownAndSaved);
}

// The bounds are 30 seconds and 604800 seconds, which is 7 days of 86400. 10 is raised to the
// first, 700000 is lowered to the second, and 45 passes unchanged.
INSTANTIATE_TEST_SUITE_P(Stored, SystemSetupDelayBounds,
                         ::testing::Values(DelayBoundCase{"BelowTheSmallest", 10, 30},
                                           DelayBoundCase{"AboveTheLargest", 700000, 604800},
                                           DelayBoundCase{"Inside", 45, 45}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemSetupDialogTest, SaveWithoutChangesKeepsTheEventCodesAndThePassword) {
    storeCredentials("CLERK", "pa55");
    // Compares the scrambled form, so the check covers the stored bytes themselves and not just
    // the password they unscramble to.
    auto scrambledBefore = loadStore()->password;
    auto& form = open();
    form.saveClicked();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(eventCodes(), "43,44");
    EXPECT_EQ(loadStore()->password, scrambledBefore);
    EXPECT_EQ(loadStore()->userName, "CLERK");
    auto settings = ini();
    // The keys below were absent before the save, and "<missing>" proves that they are now written
    // with their defaults. The card prefix is written too, as an empty value.
    EXPECT_EQ(settings.readString("Interface", "Card Prefix", "<missing>"), "");
    EXPECT_EQ(settings.readString("Interface", "Run Punch Loader", "<missing>"), "0");
    EXPECT_EQ(settings.readString("Interface", "Run Punch Loader Minimized", "<missing>"), "0");
    EXPECT_EQ(settings.readString("Interface", "Punch Loader path", "<missing>"), dir.path() + "Punchloader");
    EXPECT_EQ(settings.readString("System", "Employee Number Field Name", "<missing>"), "sFieldValue1");
    EXPECT_EQ(settings.readString("Auto Download", "Delay", "<missing>"), "3600");
    EXPECT_TRUE(boxes.shown().empty());
}

// Stored texts of a site whose letters lie above 127 in Windows-1252: shown as those letters,
// saved back byte for byte unless the user edits them, an edited one saved in Windows-1252,
// and one holding a character Windows-1252 lacks refused, naming the field, with nothing
// written.
class SystemSetupStoredText;

// One text field of the dialog: the bytes to store, the label a refusal must quote, and three
// functions that write the stored value, read it back and find its edit box. With these the two
// tests below run unchanged on settings kept in the file and on credentials kept in the store.
struct StoredTextCase {
    const char* name;
    std::string bytes;
    const char* label;
    void (*store)(SystemSetupStoredText&, const std::string&);
    std::string (*stored)(SystemSetupStoredText&);
    QLineEdit* (*box)(SystemSetupDialog&);
};

// The accessors are static so that their addresses fit the plain function pointers of
// StoredTextCase, and public because the instantiation takes those addresses from outside the
// class. Each takes the running test as an argument to reach the fixture's protected helpers.
class SystemSetupStoredText : public SystemSetupDialogTest, public ::testing::WithParamInterface<StoredTextCase> {
public:
    static void storeCardPrefix(SystemSetupStoredText& test, const std::string& bytes) {
        test.ini().writeString("Interface", "Card Prefix", bytes);
    }
    static std::string storedCardPrefix(SystemSetupStoredText& test) {
        return test.ini().readString("Interface", "Card Prefix", "<missing>");
    }
    static void storePath(SystemSetupStoredText& test, const std::string& bytes) {
        test.ini().writeString("Interface", "Punch Loader path", bytes);
    }
    static std::string storedPath(SystemSetupStoredText& test) {
        return test.ini().readString("Interface", "Punch Loader path", "<missing>");
    }
    static void storeUser(SystemSetupStoredText& test, const std::string& bytes) {
        test.storeCredentials(bytes, "pa55");
    }
    static std::string storedUser(SystemSetupStoredText& test) { return test.loadStore()->userName; }
    static void storePassword(SystemSetupStoredText& test, const std::string& bytes) {
        test.storeCredentials("CLERK", bytes);
    }
    // Unscrambles what the store holds, so the password can be compared with the same plain bytes
    // that storePassword was given.
    static std::string storedPassword(SystemSetupStoredText& test) {
        return common::unscramblePassword(test.loadStore()->password);
    }
};

// Makes two rounds on one stored value. The first saves without an edit and expects the identical
// bytes; the second appends a letter and expects the old bytes plus one. For the card prefix that
// is 9 A3, then 9 A3 DC.
TEST_P(SystemSetupStoredText, SaveKeepsTheBytesReadUnlessTheFieldIsEdited) {
    const StoredTextCase& field = GetParam();
    field.store(*this, field.bytes);
    auto& form = open();
    EXPECT_EQ(field.box(form)->text(), QString::fromLatin1(field.bytes)) << "below 9F Windows-1252 reads as Latin-1";
    form.saveClicked();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(field.stored(*this), field.bytes) << "saved without an edit";

    // Reopens the dialog, since the first save closed it; form must not be used after this.
    auto& again = open();
    // "Ü" is two bytes in UTF-8, C3 9C, but the single byte DC in Windows-1252, so the check below
    // fails if UTF-8 is written.
    field.box(again)->setText(field.box(again)->text() + QString::fromUtf8("\xc3\x9c"));  // an appended "Ü"
    again.saveClicked();
    EXPECT_EQ(field.stored(*this), field.bytes + "\xDC") << "saved after an edit: the box's text in Windows-1252";
    EXPECT_TRUE(boxes.shown().empty());
}

// The delay is changed along with the faulty field to prove that a save is all or nothing: if the
// fields were written one by one until the bad one, 600 could reach the file before the refusal.
TEST_P(SystemSetupStoredText, AnEditTheCodePageCannotHoldIsRefusedNamingTheField) {
    const StoredTextCase& field = GetParam();
    field.store(*this, field.bytes);
    ini().writeString("Auto Download", "Delay", "120");
    auto& form = open();
    form.delaySpin->setValue(600);
    field.box(form)->setText(field.box(form)->text() + QString::fromUtf8("\xc5\x81"));  // "Ł": not in Windows-1252
    // Taken after opening and right before the save, so the comparison covers only what the save
    // does.
    const std::string before = testing_support::readFile(environment.settingsPath);
    const std::string scrambledBefore = loadStore()->password;
    form.saveClicked();
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    const std::string refusal = boxes.texts(testing_support::BoxKind::Error).front();
    // The label is looked for with its quotation marks, so a mere mention of the word, such as
    // "password" in running text, does not count.
    EXPECT_NE(refusal.find(std::string("\"") + field.label + "\""), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("Windows-1252"), std::string::npos) << refusal;
    EXPECT_EQ(testing_support::readFile(environment.settingsPath), before) << "nothing written, not even the delay";
    EXPECT_EQ(loadStore()->password, scrambledBefore);
    EXPECT_EQ(field.stored(*this), field.bytes);
}

// Two fields live in the settings file and two in the credential store. A3, E9 and F6 stand for
// the same characters in Latin-1 and Windows-1252, which lets the test build the expected text
// with fromLatin1. When adding a case, mind that a hex escape swallows any hex digits after it:
// "\xE9" may be followed by "s" or "/", but not directly by a letter from a to f.
INSTANTIATE_TEST_SUITE_P(
    Fields, SystemSetupStoredText,
    ::testing::Values(
        StoredTextCase{"CardPrefix", "9\xA3", "Card # prefix", &SystemSetupStoredText::storeCardPrefix,
                       &SystemSetupStoredText::storedCardPrefix, [](SystemSetupDialog& f) { return f.cardPrefixEdit; }},
        StoredTextCase{"PunchLoaderPath", "/opt/caf\xE9/Punchloader", "Punch Loader location",
                       &SystemSetupStoredText::storePath, &SystemSetupStoredText::storedPath,
                       [](SystemSetupDialog& f) { return f.punchLoaderPathEdit; }},
        StoredTextCase{"UserName", "j\xF6rg", "Username", &SystemSetupStoredText::storeUser,
                       &SystemSetupStoredText::storedUser, [](SystemSetupDialog& f) { return f.userNameEdit; }},
        StoredTextCase{"Password", "pa\xE9ss", "Password", &SystemSetupStoredText::storePassword,
                       &SystemSetupStoredText::storedPassword, [](SystemSetupDialog& f) { return f.passwordEdit; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemSetupDialogTest, SaveStoresTheEditsInFileStoreAndMemory) {
    auto& form = open();
    form.cardPrefixEdit->setText("12345");
    form.runPunchLoaderCheck->setChecked(true);
    form.runMinimizedCheck->setChecked(true);
    form.punchLoaderPathEdit->setText("/srv/Punchloader");
    // The last of the twenty columns: index 19 is stored as sFieldValue20.
    form.employeeFieldList->setCurrentIndex(19);
    form.delaySpin->setValue(600);
    form.userNameEdit->setText("SYSDBA");
    form.passwordEdit->setText("masterkey");
    form.saveClicked();
    auto settings = ini();
    EXPECT_EQ(settings.readString("Interface", "Card Prefix", ""), "12345");
    EXPECT_TRUE(settings.readBool("Interface", "Run Punch Loader Minimized", false));
    EXPECT_EQ(settings.readString("System", "Employee Number Field Name", ""), "sFieldValue20");
    EXPECT_EQ(settings.readInteger("Auto Download", "Delay", 0), 600);
    EXPECT_TRUE(state.punchLoader.run && state.punchLoader.minimized);
    EXPECT_EQ(state.punchLoader.path, "/srv/Punchloader");
    EXPECT_EQ(state.delaySeconds, 600);
    // The store holds the scrambled form, so the typed password is found again only after
    // unscrambling.
    EXPECT_EQ(common::unscramblePassword(loadStore()->password), "masterkey");
}

// The box is read-only: typing in it changes nothing (a typed string would be stored
// nowhere), its tooltip points to the builder, and saving keeps the event codes.
TEST_F(SystemSetupDialogTest, TheConnectionBoxTakesNoTypingAndPointsToTheBuilder) {
    auto& form = open();
    const QString before = form.connectionStringEdit->text();
    EXPECT_TRUE(form.connectionStringEdit->isReadOnly());
    EXPECT_TRUE(form.connectionStringEdit->toolTip().contains("\"...\" button"))
        << form.connectionStringEdit->toolTip().toStdString();
    // Sends real key events, which a read-only box ignores; setText() would get past the read-only
    // flag and prove nothing.
    QTest::keyClicks(form.connectionStringEdit, "Driver=Typed;");
    EXPECT_EQ(form.connectionStringEdit->text(), before);
    EXPECT_FALSE(form.connectionStringChanged);
    form.saveClicked();
    EXPECT_EQ(eventCodes(), "43,44");
    EXPECT_EQ(connection.connectionString(), kConnection);
}

// The dialog keeps its size whatever the string: a long one scrolls in its box, from its
// start, and the tooltip carries it whole, masked.
TEST_F(SystemSetupDialogTest, ALongConnectionStringKeepsTheDialogsSizeAndShowsWholeInTheTooltip) {
    connection.setConnectionString("DRIVER={SQLite3};DATABASE=/data/BioStar.db");
    // Copies the size, because the dialog measured here is destroyed by the next open().
    const QSize usual = open().size();

    const std::string veryLong =
        "Driver={ODBC Driver 18 for SQL Server};Server=tcp:biostar.example.local,1433;Database=BioStar;"
        "UID=biostar_reader;PWD=secret;Encrypt=yes;TrustServerCertificate=yes;";
    connection.setConnectionString(veryLong);
    auto& again = open();
    // Lets pending layout and resize events run first; a dialog that grows with its string might
    // otherwise be measured too early.
    QApplication::processEvents();
    EXPECT_EQ(again.size(), usual);
    EXPECT_EQ(again.connectionStringEdit->cursorPosition(), 0) << "the string's start in view";
    QString tip = again.connectionStringEdit->toolTip();
    // The tooltip may be broken into lines, so the breaks are taken out before comparing. remove()
    // changes tip itself, so the search for the password below also runs on the joined text and
    // would find one split across two lines.
    EXPECT_TRUE(tip.remove('\n').startsWith(QString::fromStdString(platform::maskConnectionStringPasswords(veryLong))))
        << tip.toStdString();
    EXPECT_FALSE(tip.contains("secret"));
}

// A built string takes effect at the click and not at the save: connection and registry both have
// it, and Cancel does not take it back.
TEST_F(SystemSetupDialogTest, BuildingAStringThenCancellingKeepsItInConnectionAndRegistry) {
    builderAnswer = "Driver=SQLite3;Database=/other/BioStar.db;";
    auto& form = open();
    form.buildConnectionStringClicked();
    // The builder is given the real string with its password, not the masked text of the box.
    EXPECT_EQ(builderCalls, (std::vector<std::string>{kConnection}));
    // This answer holds no password, so masking leaves it as it is and the box shows it literally.
    EXPECT_EQ(form.connectionStringEdit->text().toStdString(), *builderAnswer);
    EXPECT_TRUE(form.connectionStringChanged);
    form.cancelClicked();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(connection.connectionString(), *builderAnswer);
    EXPECT_EQ(common::readConnectionString(registryRoot()), *builderAnswer);
    EXPECT_EQ(eventCodes(), "43,44");
}

// The fixture puts the string only into connection, never into the registry, so finding it there
// shows that the click writes even when the builder returns what it was given.
TEST_F(SystemSetupDialogTest, CancellingTheBuilderStillWritesTheUnchangedString) {
    auto& form = open();
    form.buildConnectionStringClicked();  // the builder returns the initial string
    EXPECT_FALSE(form.connectionStringChanged);
    EXPECT_EQ(common::readConnectionString(registryRoot()), kConnection);
    form.saveClicked();
    EXPECT_EQ(eventCodes(), "43,44");
}

TEST_F(SystemSetupDialogTest, TheDefaultPasswordIsShownUnscrambledAndSavedExplicitly) {
    loadStore();  // creates the key with empty values
    loadStore();  // now reads them back as the fallbacks
    auto& form = open();
    EXPECT_EQ(form.userNameEdit->text(), "SYSDBA");
    // defaultPassword() gives the scrambled form: it is unscrambled to compare with the box here,
    // and compared as it is with the store after the save.
    EXPECT_EQ(form.passwordEdit->text().toStdString(), common::unscramblePassword(common::defaultPassword()));
    form.saveClicked();
    EXPECT_EQ(loadStore()->password, common::defaultPassword());
}

// An index of -1 is Qt's "nothing selected". Saving must then keep the stored name, because one
// derived from the index, as 2 gives sFieldValue3, would come out as sFieldValue0.
TEST_F(SystemSetupDialogTest, AColumnOutsideTheTwentyShowsNoSelectionAndIsKept) {
    ini().writeString("System", "Employee Number Field Name", "sFieldValue21");
    auto& form = open();
    EXPECT_EQ(form.employeeFieldList->currentIndex(), -1);
    form.saveClicked();
    EXPECT_EQ(ini().readString("System", "Employee Number Field Name", ""), "sFieldValue21");
}

TEST_F(SystemSetupDialogTest, AFailedSaveShowsTheFailureAndKeepsTheDialogOpen) {
    auto& form = open();
    // Done after opening, so the dialog has read a proper file and only the save meets the
    // obstacle. A folder at that path cannot be opened for writing, whatever rights the test runs
    // with.
    std::filesystem::remove(environment.settingsPath);
    std::filesystem::create_directory(environment.settingsPath);  // the settings file cannot be written
    form.saveClicked();
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
}

// Where the user name and password live cannot be written, the dialog says what and why
// and stays open: a folder stands where the registry key's file belongs (root cannot get
// past that either) ...
TEST_F(SystemSetupDialogTest, AStoreKeyThatCannotBeMadeIsSaidAndKeepsTheDialogOpen) {
    std::filesystem::create_directories(registryRoot() + "/Software/Pelkor/Crewlink.reg");
    auto& form = open();
    // Opening may already have reported the unusable key; clearing leaves only the message of the
    // save to be counted.
    boxes.clearShown();
    form.userNameEdit->setText("CLERK");
    form.saveClicked();
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    const std::string text = boxes.texts(testing_support::BoxKind::Error).front();
    // rfind with position 0 can match only at the start, so this means "begins with". The headline
    // ends at the carriage return, and the path of the key is looked for in the whole message.
    EXPECT_EQ(text.rfind("The user name and password have not been saved.\r", 0), 0u) << text;
    EXPECT_NE(text.find(registryRoot() + "/Software/Pelkor/Crewlink.reg"), std::string::npos) << text;
}

// ... or the connection file is read-only (immutable, which binds root too).
TEST_F(SystemSetupDialogTest, AConnectionFileThatCannotBeWrittenIsSaidAndKeepsTheDialogOpen) {
    const std::string file = dir.file("Doorlog.con");
    testing_support::writeFile(file, "[Connection]\r\nUserName=OLD\r\n");
    testing_support::Immutable frozen(file);
    // Skips instead of failing, because without the flag the save could succeed and the test would
    // say nothing about the dialog.
    if (!frozen.held()) GTEST_SKIP() << "this file system cannot make a file immutable";
    auto& form = open();
    form.userNameEdit->setText("NEW");
    form.saveClicked();
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    const std::string text = boxes.texts(testing_support::BoxKind::Error).front();
    EXPECT_EQ(text.rfind("Could not update " + file + "\r", 0), 0u) << text;
    // The system's text for EPERM, which an immutable file gives; missing permission bits would
    // give "Permission denied" instead.
    EXPECT_NE(text.find("Operation not permitted"), std::string::npos) << text;
    EXPECT_EQ(testing_support::readFile(file), "[Connection]\r\nUserName=OLD\r\n");
}

TEST_F(SystemSetupDialogTest, ABuiltStringTheRegistryCannotTakeIsSaidAndStillUsed) {
    builderAnswer = "Driver=SQLite3;Database=/other/BioStar.db;";
    // The fixture made this path a folder, so it has to go before a plain file can take its place.
    // With a file there, no key can be created beneath it.
    std::filesystem::remove_all(registryRoot());
    testing_support::writeFile(registryRoot(), "a file where the registry folder should be");
    auto& form = open();
    boxes.clearShown();
    form.buildConnectionStringClicked();
    // The failed write costs only the stored copy: the running program still uses the new string.
    EXPECT_EQ(connection.connectionString(), *builderAnswer);
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    const std::string text = boxes.texts(testing_support::BoxKind::Error).front();
    EXPECT_EQ(text.rfind("The connection string has not been saved", 0), 0u) << text;
    EXPECT_NE(text.find("\"" + registryRoot() + "\""), std::string::npos) << text;
}

// The browse button lists every file of the folder, executable or not (the programs here
// have no ".exe" to tell them by), and the path chosen is stored as chosen.
TEST_F(SystemSetupDialogTest, PunchLoaderBrowseListsEveryFileAndStoresTheChoiceAsChosen) {
    // Ends in a slash so that folder + name gives a full path in the lines below.
    const std::string folder = dir.file("loaders/");
    std::filesystem::create_directories(folder);
    const std::vector<std::string> names{"Punchloader", "loader.sh", "notes.txt", "Punch Loader v2"};
    for (const std::string& name : names) testing_support::writeFile(folder + name, "#!/bin/sh\n");
    std::filesystem::permissions(folder + "Punchloader", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(folder + "loader.sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    ini().writeString("Interface", "Punch Loader path", folder + "Punchloader");
    auto& form = open();

    std::vector<std::string> listed;
    // Has to be set up before the click, because the checks after click() expect the browse dialog
    // to have been answered by then. An ASSERT in here leaves only this function, not the test.
    testing_support::whenShown<QFileDialog>([&](QFileDialog* browse) {
        auto* model = browse->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const QModelIndex root = model->index(QString::fromStdString(folder));
        // QFileSystemModel reads a folder in the background, so its rows arrive some time after
        // the dialog is shown. Waits up to 5 seconds for all four.
        testing_support::waitUntil([&] { return model->rowCount(root) >= static_cast<int>(names.size()); }, 5000);
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex item = model->index(row, 0, root);
            // A file dialog can show files that its filter rejects as disabled rows, so only
            // enabled ones count as offered to the user.
            if (model->flags(item) & Qt::ItemIsEnabled) listed.push_back(model->fileName(item).toStdString());
        }
        // Typed into its file name box, as a user picks a file by name.
        auto* name = browse->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("Punch Loader v2");
        // QFileDialog declares accept() protected, while QDialog has it public. The cast makes the
        // call compile, and being virtual it still runs the file dialog's version, which takes up
        // the typed name.
        static_cast<QDialog*>(browse)->accept();  // as its Open button does
    });
    form.punchLoaderBrowseButton->click();
    // Sorting makes the result independent of the view's order. Comparison is by byte: the space
    // puts "Punch Loader v2" before "Punchloader", and capitals come before small letters.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Punch Loader v2", "Punchloader", "loader.sh", "notes.txt"}));
    EXPECT_EQ(form.punchLoaderPathEdit->text().toStdString(), folder + "Punch Loader v2");
    form.saveClicked();
    EXPECT_EQ(ini().readString("Interface", "Punch Loader path", ""), folder + "Punch Loader v2");
}

}  // namespace

// With a 400-character connection string and the main window moved to the screen's corner,
// the setup dialogs lie wholly on a 1024 by 768 screen, centred on it, the system setup at
// its usual size with its "..." and Cancel on the screen.
TEST_F(SystemSetupDialogTest, TheDialogsAreCentredOnTheScreenWhateverTheString) {
    QWidget mainWindow;
    // Reaches from 700 to 1055 across, past the right edge of a 1024 wide screen, so a dialog
    // placed relative to this window would not end up centred on the screen.
    mainWindow.setGeometry(700, 520, 355, 200);
    mainWindow.show();
    // The size with the short kConnection, kept for comparison; the long string is set only
    // afterwards.
    const QSize usual = open().size();
    std::string veryLong =
        "Driver={ODBC Driver 18 for SQL Server};Server=tcp:biostar.example.local,1433;"
        "UID=biostar_reader;PWD=secret;Encrypt=yes;AttachDbFileName=";
    while (veryLong.size() < 400) veryLong += "/srv/replicas/north-east-warehouse";
    // The loop may overshoot, so the string is cut to exactly 400 characters.
    veryLong.resize(400);
    connection.setConnectionString(veryLong);

    SystemSetupDialog setup(&mainWindow, environment, state, connection, &mainWindow);
    clockferry::ReaderTable readers;
    clockferry::ReaderSetupDialog readerSetup(&mainWindow, readers, environment.settingsPath, boxes);
    // Each dialog is shown before it is measured, since its final size and place are settled only
    // by then.
    for (QWidget* dialog : std::vector<QWidget*>{&setup, &readerSetup}) {
        dialog->show();
        EXPECT_TRUE(testing_support::liesWhollyOnScreen(dialog)) << dialog->windowTitle().toStdString();
        EXPECT_TRUE(testing_support::centredOnScreen(dialog)) << dialog->windowTitle().toStdString();
    }
    EXPECT_EQ(setup.size(), usual);
    // Checked one by one because these are the controls a user needs to change the string or to
    // leave the dialog.
    for (QWidget* part : std::vector<QWidget*>{setup.buildConnectionStringButton, setup.cancelButton})
        EXPECT_TRUE(testing_support::widgetOnScreen(part)) << part->objectName().toStdString();
}
