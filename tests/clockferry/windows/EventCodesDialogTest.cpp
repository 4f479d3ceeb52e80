/*
 * Runs the event codes dialog against a temporary BioStar database and settings file, with message
 * boxes scripted so that none waits for a click. A test first stores the codes it needs, then
 * calls open(), because the dialog's constructor reads both the event kinds and the stored codes.
 * After that it ticks rows, presses keys or calls the button handlers directly. Results are read
 * from the check states of the list and from the settings file, which is read afresh, so a test
 * can tell what is merely shown from what was written.
 */
#include "clockferry/windows/EventCodesDialog.h"

#include "platform/IniFile.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcQuery.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using clockferry::EventCodesDialog;

// A key pressed while the list has the focus, as the user would.
void pressKey(EventCodesDialog& form, int key) {
    // sendEvent delivers the event before it returns, so the events can live on the stack and the
    // caller can check the ticks straight away. A key that the list leaves unaccepted goes on to
    // its parent, where a QDialog closes on Esc.
    form.eventKindList->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(form.eventKindList, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(form.eventKindList, &release);
}

class EventCodesDialogTest : public ::testing::Test {
protected:
    // The connection string comes from the fixture and the query needs the connection, so this
    // relies on the members being declared in that order.
    EventCodesDialogTest()
        : biostar(dir.file("BioStar.db")), connection(biostar.connectionString()), query(connection) {
        // Codes 43 and 151 share a name on purpose: only the code tells the two rows apart. Rows
        // follow code order, so row 0 is 7, row 2 is 43, row 5 is 151 and row 6 is 200.
        for (auto [code, name] : std::initializer_list<std::pair<int, const char*>>{{7, "Door open"},
                                                                                    {12, "Door closed"},
                                                                                    {43, "Identify success"},
                                                                                    {44, "Verify success"},
                                                                                    {55, "Duress"},
                                                                                    {151, "Identify success"},
                                                                                    {200, "Alarm"}})
            biostar.addEventKind(code, name);
    }

    // As the main window prepares it: the connection open and the statement set.
    EventCodesDialog& open() {
        // Stored codes and database changes must be in place before this call. The returned
        // reference lasts until the dialog is replaced or the fixture ends.
        connection.open();
        query.clearSql();
        query.addLine("SELECT * FROM TB_EVENT_DATA ORDER BY nEventIdn");
        dialog.emplace(nullptr, query, ini(), boxes);
        return *dialog;
    }

    std::string ini() const { return dir.file("Clockferry.INI"); }
    void storeCodes(const std::string& codes) {
        platform::IniFile(ini()).writeString("Event Codes", "Events to process", codes);
    }
    // The default differs from an empty text, so a key that was not written can be told from one
    // saved with nothing ticked.
    std::string storedCodes() const {
        return platform::IniFile(ini()).readString("Event Codes", "Events to process", "<missing>");
    }

    // Gives the codes in row order, taken from the item data because the names are not unique.
    // Call open() first, since the optional is dereferenced unchecked.
    std::vector<int> tickedCodes() {
        std::vector<int> codes;
        for (int row = 0; row < dialog->eventKindList->count(); ++row)
            if (dialog->eventKindList->item(row)->checkState() == Qt::Checked)
                codes.push_back(dialog->eventKindList->item(row)->data(Qt::UserRole).toInt());
        return codes;
    }
    void tick(int row, bool on) { dialog->eventKindList->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

    // Destruction runs from the bottom up: the dialog goes before the boxes and the query it was
    // given, and the folder goes last, after the connection to the database file in it.
    testing_support::TempDir dir;
    fixtures::BioStarFixture biostar;
    platform::OdbcConnection connection;
    platform::OdbcQuery query;
    testing_support::ScriptedMessageBoxes boxes;
    std::optional<EventCodesDialog> dialog;
};

TEST_F(EventCodesDialogTest, ListsBioStarsEventKindsInCodeOrderWithTwinNamesApart) {
    auto& form = open();
    // An assertion, because item() gives a null pointer for a row past the end and the lines below
    // would dereference it.
    ASSERT_EQ(form.eventKindList->count(), 7);
    EXPECT_EQ(form.eventKindList->item(2)->text(), "Identify success");
    EXPECT_EQ(form.eventKindList->item(5)->text(), "Identify success");
    EXPECT_EQ(form.eventKindList->item(5)->data(Qt::UserRole).toInt(), 151);
    // The dialog is expected to have finished with the caller's query by the time its constructor
    // returns.
    EXPECT_FALSE(query.isOpen());
}

struct TickCase {
    const char* name;
    std::optional<std::string> stored;  // nullopt: no key in the file
    std::vector<int> ticked;
};

class EventCodesTicks : public EventCodesDialogTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(EventCodesTicks, TicksTheStoredCodesThatBioStarLists) {
    // With nullopt the key stays absent, which brings the defaults; an empty string is a stored
    // choice of no codes.
    if (GetParam().stored) storeCodes(*GetParam().stored);
    open();
    EXPECT_EQ(tickedCodes(), GetParam().ticked);
    // Junk and unknown codes are passed over silently, without a message.
    EXPECT_TRUE(boxes.shown().empty());
}

// In "43, 44 ,x,,151" the blanks around 44 are trimmed and both "x" and the empty piece are
// dropped, leaving 43, 44 and 151. In "999,7" only 7 has a row to tick.
INSTANTIATE_TEST_SUITE_P(Stored, EventCodesTicks,
                         ::testing::Values(TickCase{"NoSettingTicksTheDefaults", std::nullopt, {43, 44, 55, 151}},
                                           TickCase{"BlanksJunkAndEmptyPieces", "43, 44 ,x,,151", {43, 44, 151}},
                                           TickCase{"EmptyValueTicksNothing", "", {}},
                                           TickCase{"TrailingComma", "43,", {43}},
                                           TickCase{"UnknownCodesIgnored", "999,7", {7}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventCodesDialogTest, SplitKeepsThePiecesOfTheStoredText) {
    storeCodes("43, 44 ,x,,151");
    auto& form = open();
    // The pieces are 43, 44, x, an empty one and 151: splitting trims blanks but drops nothing, so
    // filtering is left to the ticking.
    ASSERT_EQ(form.pieces().count, 5);
    EXPECT_EQ(form.pieces().items[1], "44");
    EXPECT_EQ(form.pieces().items[3], "");
}

struct SaveCase {
    const char* name;
    std::vector<int> rows;  // rows ticked before Save (7, 12, 43, 44, 55, 151, 200)
    const char* saved;
};

class EventCodesSave : public EventCodesDialogTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(EventCodesSave, WritesTheTickedCodesInListOrder) {
    // The stored codes differ from each expected result, so a save that wrote nothing, or kept old
    // codes, would show.
    storeCodes("200,151,43,999");
    auto& form = open();
    form.clearAllClicked();
    for (int row : GetParam().rows) tick(row, true);
    form.saveClicked();
    EXPECT_EQ(storedCodes(), GetParam().saved);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Rows {6, 5, 2} tick 200, 151 and 43 in that order, yet the save walks the list from the top and
// gives "43,151,200". Nothing ticked is saved as an empty value.
INSTANTIATE_TEST_SUITE_P(Ticks, EventCodesSave,
                         ::testing::Values(SaveCase{"Nothing", {}, ""}, SaveCase{"One", {0}, "7"},
                                           SaveCase{"Two", {1, 0}, "7,12"},
                                           SaveCase{"ListOrderNotTickOrder", {6, 5, 2}, "43,151,200"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventCodesDialogTest, SaveDropsStoredCodesThatBioStarDoesNotList) {
    // Code 999 has no row to carry a tick, so saving loses it even though the user changed
    // nothing; the other three come back in list order.
    storeCodes("200,151,43,999");
    open().saveClicked();
    EXPECT_EQ(storedCodes(), "43,151,200");
}

TEST_F(EventCodesDialogTest, EnterTicksAllAndEscClearsAllWithoutClosingOrWriting) {
    storeCodes("43");
    auto& form = open();
    // Shown first, so that the visibility check after Esc can tell an open dialog from one that
    // was closed.
    form.show();
    pressKey(form, Qt::Key_Return);
    EXPECT_EQ(tickedCodes(), (std::vector<int>{7, 12, 43, 44, 55, 151, 200}));
    pressKey(form, Qt::Key_Escape);
    EXPECT_TRUE(tickedCodes().empty());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(storedCodes(), "43");
}

TEST_F(EventCodesDialogTest, CloseWritesNothing) {
    // No codes are stored beforehand, so "<missing>" at the end proves that closing did not even
    // create the key, though the ticks had been changed.
    auto& form = open();
    form.show();
    form.clearAllClicked();
    form.closeClicked();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(storedCodes(), "<missing>");
}

TEST_F(EventCodesDialogTest, MissingEventTableShowsTheFailureAndOpensEmpty) {
    // Dropped before open(), so the constructor's own reading fails. The failure must end in one
    // error box naming the table, with the dialog still usable.
    biostar.execute("DROP TABLE TB_EVENT_DATA");
    auto& form = open();
    EXPECT_EQ(form.eventKindList->count(), 0);
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    EXPECT_NE(boxes.texts(testing_support::BoxKind::Error)[0].find("TB_EVENT_DATA"), std::string::npos);
}

TEST_F(EventCodesDialogTest, FailedWriteKeepsTheDialogOpen) {
    auto& form = open();
    form.show();
    // Made after open(), so that reading the settings succeeds and only the write in saveClicked()
    // fails.
    std::filesystem::create_directory(ini());  // a folder where the settings file should be
    form.saveClicked();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
}

}  // namespace
