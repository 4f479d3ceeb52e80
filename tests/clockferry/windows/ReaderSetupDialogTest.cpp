/*
 * Drives a reader setup dialog through its widgets and slots, and compares what it shows, what the
 * reader table holds and what ends up in the [Readers] section of a settings file in a temporary
 * folder. The fixture writes that file first; a test with other readers rewrites it before open(),
 * which builds the dialog on the fixture's table, path and scripted message boxes. Save and Delete
 * change the table, and closing writes it back, so stored lines are compared after a close.
 * Message boxes are answered and recorded by the script, so that no test waits for a user.
 */
#include "clockferry/windows/ReaderSetupDialog.h"

#include "clockferry/run/ReaderTable.h"
#include "platform/IniFile.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using clockferry::ReaderSetupDialog;
using testing_support::BoxKind;

class ReadersDialog : public ::testing::Test {
protected:
    // Sorted as numbers or as text, 17 would come first, so a list that shows 542 first is in file
    // order.
    ReadersDialog() { writeReaders({"542=OUT", "17=IN"}); }

    std::string ini() const { return dir.file("Clockferry.INI"); }
    // Replaces the whole file, with CRLF line ends; an empty list leaves the section header alone.
    void writeReaders(const std::vector<std::string>& lines) {
        std::string text = "[Readers]\r\n";
        for (const auto& line : lines) text += line + "\r\n";
        testing_support::writeFile(ini(), text);
    }
    std::vector<std::string> storedReaders() const { return platform::IniFile(ini()).readSectionLines("Readers"); }

    ReaderSetupDialog& open() {
        dialog = std::make_unique<ReaderSetupDialog>(nullptr, readers, ini(), boxes);
        dialog->show();
        return *dialog;
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> items;
        for (int i = 0; i < dialog->readerNumberBox->count(); ++i)
            items.push_back(dialog->readerNumberBox->itemText(i).toStdString());
        return items;
    }
    // findText() gives -1 for a number that is not listed, and setting that index clears the
    // selection instead of failing.
    void pick(const std::string& number) {
        dialog->readerNumberBox->setCurrentIndex(dialog->readerNumberBox->findText(QString::fromStdString(number)));
    }
    // Unlike pick(), this leaves the current index of the box as it was: the number is only text,
    // even when an entry reads the same.
    void type(const std::string& number) { dialog->readerNumberBox->setEditText(QString::fromStdString(number)); }
    void direction(const char* text) { dialog->directionList->setCurrentText(text); }
    std::string directionShown() const {
        return dialog->directionList->currentIndex() < 0 ? "<none>"
                                                         : dialog->directionList->currentText().toStdString();
    }
    // The number goes in before the direction: typing looks the number up, and a reader that is
    // found brings its stored direction, which would replace one chosen earlier.
    void save(const std::string& number, const char* dir) {
        type(number);
        direction(dir);
        dialog->saveClicked();
    }

    testing_support::TempDir dir;
    clockferry::ReaderTable readers;
    testing_support::ScriptedMessageBoxes boxes;
    // Declared last and so destroyed first, while the table and the message boxes handed to the
    // dialog still exist.
    std::unique_ptr<ReaderSetupDialog> dialog;
};

TEST_F(ReadersDialog, ShowsTheReadersInFileOrderAndPickingSelectsTheDirection) {
    readers.addReader("999", "IN");  // left from an export run: the dialog starts afresh
    open();
    EXPECT_EQ(listed(), (std::vector<std::string>{"542", "17"}));
    EXPECT_EQ(readers.count(), 2u);
    EXPECT_EQ(directionShown(), "<none>");
    pick("17");
    EXPECT_EQ(directionShown(), "IN");
    pick("542");
    EXPECT_EQ(directionShown(), "OUT");
}

TEST_F(ReadersDialog, SavingAKnownReaderChangesItsDirectionInPlace) {
    open();
    save("17", "BOTH");
    dialog->closeClicked();
    EXPECT_EQ(storedReaders(), (std::vector<std::string>{"542=OUT", "17=BOTH"}));
}

TEST_F(ReadersDialog, SavingANewReaderAppendsIt) {
    open();
    save("9", "IN");
    EXPECT_EQ(listed(), (std::vector<std::string>{"542", "17", "9"}));
    dialog->closeClicked();
    EXPECT_EQ(storedReaders(), (std::vector<std::string>{"542=OUT", "17=IN", "9=IN"}));
}

TEST_F(ReadersDialog, DeletingAPickedReaderDropsItAndTypingItAgainFindsNothing) {
    open();
    pick("542");
    dialog->deleteClicked();
    EXPECT_EQ(listed(), (std::vector<std::string>{"17"}));
    // BOTH is not the direction 542 was stored with, so a lookup that still found the deleted
    // reader would show OUT below.
    direction("BOTH");
    type("542");
    EXPECT_EQ(directionShown(), "BOTH");
    EXPECT_EQ(dialog->findReader("542"), "");
    EXPECT_EQ(readers.count(), 2u);  // the entry keeps its place until the dialog is shown again
    dialog->closeClicked();
    EXPECT_EQ(storedReaders(), (std::vector<std::string>{"17=IN"}));
}

TEST_F(ReadersDialog, DeleteWithATypedNumberDeletesNothing) {
    open();
    type("542");
    dialog->deleteClicked();
    dialog->closeClicked();
    EXPECT_EQ(storedReaders(), (std::vector<std::string>{"542=OUT", "17=IN"}));
}

TEST_F(ReadersDialog, ADeletedReaderSavedAgainIsAppendedAtTheEnd) {
    open();
    pick("542");
    dialog->deleteClicked();
    // The reader gets a new entry at the end instead of its old place before 17.
    save("542", "IN");
    EXPECT_EQ(listed(), (std::vector<std::string>{"17", "542"}));
    dialog->closeClicked();
    EXPECT_EQ(storedReaders(), (std::vector<std::string>{"17=IN", "542=IN"}));
}

TEST_F(ReadersDialog, NumbersAreExactTextBlanksIncludedAndAllBlankIsNothing) {
    writeReaders({"5=OUT"});
    open();
    direction("IN");
    type("05");
    EXPECT_EQ(directionShown(), "IN");  // 05 is not 5: nothing found, nothing changed
    save("   ", "OUT");
    EXPECT_EQ(listed(), (std::vector<std::string>{"5"}));
    // Taken with its blanks because there is no reader 9 it could be mixed up with; " 17 " is
    // refused in a later test, where reader 17 exists.
    save(" 9 ", "BOTH");
    EXPECT_EQ(listed(), (std::vector<std::string>{"5", " 9 "}));
    EXPECT_EQ(dialog->findReader("9"), "");
    EXPECT_EQ(dialog->findReader(" 9 "), "BOTH");
}

TEST_F(ReadersDialog, NoDirectionStoresAnEmptyOneAndAnOddDirectionShowsNoSelection) {
    writeReaders({"542=OUT", "17=SIDEWAYS"});
    open();
    dialog->directionList->setCurrentIndex(-1);
    type("33");
    dialog->saveClicked();
    // A direction is selected first, so that picking 17 has something to clear: SIDEWAYS matches
    // no entry, yet it is written back unchanged at the close.
    direction("OUT");
    pick("17");
    EXPECT_EQ(directionShown(), "<none>");
    dialog->closeClicked();
    EXPECT_EQ(storedReaders(), (std::vector<std::string>{"542=OUT", "17=SIDEWAYS", "33="}));
}

TEST_F(ReadersDialog, EveryCloseWritesTheTableBack) {
    open();
    save("9", "IN");
    dialog->reject();  // Esc or the window manager
    EXPECT_EQ(storedReaders(), (std::vector<std::string>{"542=OUT", "17=IN", "9=IN"}));
}

TEST_F(ReadersDialog, AFullTableRefusesANewReaderWithAMessage) {
    writeReaders({});
    open();
    // Filled directly and after open(), since opening the dialog starts the table afresh from the
    // file, here an empty one.
    for (std::size_t i = 0; i < clockferry::ReaderTable::kCapacity; ++i) readers.addReader(std::to_string(i + 1), "IN");
    save("5000", "OUT");
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    EXPECT_EQ(dialog->findReader("5000"), "");
    save("7", "OUT");  // a known reader still changes
    EXPECT_EQ(dialog->findReader("7"), "OUT");
}

TEST_F(ReadersDialog, TypingANumberThatBeginsAnotherKeepsWhatWasTyped) {
    writeReaders({"101=IN"});
    open();
    // Completion works on the box that has the keyboard, as it does for a user.
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->readerNumberBox->setFocus();
    QTest::keyClicks(dialog->readerNumberBox->lineEdit(), "10");
    // Completion would have made this 101, and the save below would then change that reader
    // instead of adding 10.
    EXPECT_EQ(dialog->readerNumberBox->currentText(), "10");
    QTest::keyClick(dialog->readerNumberBox->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog->readerNumberBox->currentText(), "10");
    direction("OUT");
    dialog->saveClicked();
    dialog->closeClicked();
    EXPECT_EQ(storedReaders(), (std::vector<std::string>{"101=IN", "10=OUT"}));
}

TEST_F(ReadersDialog, EnterDoesNotSwapATypedNumberForOneOfAnotherLetterCase) {
    writeReaders({"A1=IN"});
    open();
    QTest::keyClicks(dialog->readerNumberBox->lineEdit(), "a1");
    QTest::keyClick(dialog->readerNumberBox->lineEdit(), Qt::Key_Return);
    // "A1" and "a1" are two different numbers; after a swap, a save would change the reader
    // already stored.
    EXPECT_EQ(dialog->readerNumberBox->currentText(), "a1");
}

// Numbers the settings file cannot hold as a key of their own are refused at Save, naming
// them; the readers saved after one are all written when the dialog closes.
struct RefusedNumberCase {
    const char* name;
    const char* number;
    // A piece of the message: the offending character in single quotes, or the reader whose number
    // this one would turn into.
    const char* reason;
};

// Adds only the parameter interface, because the fixture already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class ReadersDialogRefusal : public ReadersDialog, public ::testing::WithParamInterface<RefusedNumberCase> {};

TEST_P(ReadersDialogRefusal, IsRefusedAtSaveAndLosesNoOtherReader) {
    open();
    save(GetParam().number, "OUT");
    ASSERT_EQ(boxes.texts(BoxKind::Error).size(), 1u);
    const std::string text = boxes.texts(BoxKind::Error).front();
    // The number is quoted as it was typed, leading and trailing blanks included.
    EXPECT_NE(text.find("\"" + std::string(GetParam().number) + "\""), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
    EXPECT_EQ(dialog->findReader(GetParam().number), "");
    EXPECT_EQ(listed(), (std::vector<std::string>{"542", "17"}));
    // A good reader saved after the refusal shows that the refused one left nothing behind that
    // spoils the write at the close.
    save("99", "IN");
    dialog->closeClicked();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(storedReaders(), (std::vector<std::string>{"542=OUT", "17=IN", "99=IN"}));
}

// Blanks around a number do not hide what follows them: "  [5" is refused like "[5", and " 17 "
// would be read back as 17, a reader the fixture's file already has.
INSTANTIATE_TEST_SUITE_P(Numbers, ReadersDialogRefusal,
                         ::testing::Values(RefusedNumberCase{"HoldsAnEqualsSign", "5=6", "'='"},
                                           RefusedNumberCase{"BeginsLikeASection", "[5", "'['"},
                                           RefusedNumberCase{"BeginsLikeAComment", ";5", "';'"},
                                           RefusedNumberCase{"BeginsLikeASectionAfterBlanks", "  [5", "'['"},
                                           RefusedNumberCase{"ReadsBackAsAnotherReader", " 17 ", "reader \"17\""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadersDialog, ANumberThatIsNotUtf8IsFoundChangedAndDeletedByItsBytes) {
    writeReaders({"7\xE9=IN", "8\xE9=OUT"});
    open();
    // Selected by index, since pick() would pass the number through QString::fromStdString(),
    // which expects UTF-8 and does not keep a lone byte E9.
    dialog->readerNumberBox->setCurrentIndex(0);
    EXPECT_EQ(directionShown(), "IN");
    direction("BOTH");
    dialog->saveClicked();
    dialog->readerNumberBox->setCurrentIndex(1);
    dialog->deleteClicked();
    dialog->closeClicked();
    EXPECT_EQ(storedReaders(), (std::vector<std::string>{"7\xE9=BOTH"}));
    EXPECT_TRUE(boxes.shown().empty());
}

class ReadersDialogUnwritable : public ReadersDialog, public ::testing::WithParamInterface<bool> {};

// The settings file cannot be written when the dialog closes (here a folder stands at its
// path, which root cannot write either): the user is told why and asked whether to stay.
TEST_P(ReadersDialogUnwritable, SaysSoAndStaysOpenUnlessTheUserChoosesToLeave) {
    const bool stay = GetParam();
    open();
    save("9", "IN");
    std::filesystem::remove(ini());
    std::filesystem::create_directory(ini());
    // Queued before the close, because the question comes up, and is answered, inside
    // closeClicked().
    boxes.answerNext(stay);
    dialog->closeClicked();
    ASSERT_EQ(boxes.texts(BoxKind::Question).size(), 1u);
    const std::string text = boxes.texts(BoxKind::Question).front();
    EXPECT_NE(text.find(ini()), std::string::npos) << text;
    EXPECT_NE(text.find("Is a directory"), std::string::npos) << text;
    EXPECT_NE(text.find("The readers have not been saved"), std::string::npos) << text;
    EXPECT_EQ(dialog->isVisible(), stay);
    if (!stay) return;

    // The table still holds reader 9 after the failed write, so a second close can store it
    // without any new input.
    std::filesystem::remove(ini());  // the user makes the file writable and closes again
    dialog->closeClicked();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(storedReaders(), (std::vector<std::string>{"542=OUT", "17=IN", "9=IN"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, ReadersDialogUnwritable, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "KeepOpen" : "Leave"; });

}  // namespace
