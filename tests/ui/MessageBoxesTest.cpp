/*
 * Covers the way a text takes to a message box and back to bytes: decoding with displayText and
 * fromBytes, storing with toBytes, breaking lines with breakAtBlanks, and the boxes themselves.
 * ScriptedMessageBoxes is tested first as a recorder, since other tests rely on its order and
 * counts. The real QtMessageBoxes block in exec(), so each such test schedules its action with
 * whenShown before it opens the box, and that action has to close the box.
 */
#include <gtest/gtest.h>

#include "tests/support/EventWaiting.h"
#include "tests/support/OnScreen.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "ui/DisplayText.h"
#include "ui/MessageBoxSink.h"
#include "ui/MessageBoxes.h"
#include "ui/TextFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>

using testing_support::BoxKind;
using testing_support::ShownBox;

// bytes is a std::string because it may hold code page bytes that are not valid UTF-8; shown is
// the decoded text expected from it.
struct DisplayCase {
    const char* name;
    std::string bytes;
    QString shown;
};

class DisplayText : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayText, DecodesAndBreaksLinesAtLoneCarriageReturns) {
    EXPECT_EQ(ui::displayText(GetParam().bytes), GetParam().shown);
}

// A carriage return counts as lone unless a line feed follows it directly. In "a\r\r\nb" the first
// one is lone and becomes "\n", while the second belongs to the "\r\n" pair and stays, giving
// "a\n\r\nb". In the last case E9 is followed by "\r", which is not valid UTF-8, so the text is
// read through the code page.
INSTANTIATE_TEST_SUITE_P(Texts, DisplayText,
                         ::testing::Values(DisplayCase{"Plain", "Cancel Export ?", "Cancel Export ?"},
                                           DisplayCase{"LoneCarriageReturn",
                                                       "************ Finished ************\rExported : 5",
                                                       "************ Finished ************\nExported : 5"},
                                           DisplayCase{"CarriageReturnLineFeedKept", "a\r\nb", "a\r\nb"},
                                           DisplayCase{"CarriageReturnAtEnd", "a\r", "a\n"},
                                           DisplayCase{"TwoCarriageReturns", "a\r\rb", "a\n\nb"},
                                           DisplayCase{"CarriageReturnBeforeCrLf", "a\r\r\nb", "a\n\r\nb"},
                                           DisplayCase{"Utf8", "Caf\xc3\xa9", QString::fromUtf8("Caf\xc3\xa9")},
                                           DisplayCase{"CodePageWhereNotUtf8", "Caf\xE9\rJ\xF6rg",
                                                       QString::fromUtf8("Caf\xc3\xa9\nJ\xc3\xb6rg")}),
                         [](const auto& info) { return std::string(info.param.name); });

// Edit boxes read and store through the code page (Windows-1252 here): every byte comes
// back as it was, the euro sign and the five unassigned bytes included.
TEST(DisplayTextBytes, EditBoxTextsRoundTripEveryByteThroughTheCodePage) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
    EXPECT_EQ(ui::toBytes(ui::fromBytes(every), "field"), every);
    // Unlike displayText, fromBytes leaves a lone "\r" as it is; turning it into "\n" would change
    // the byte on the way back. Byte 80 becomes the euro sign.
    EXPECT_EQ(ui::fromBytes("Caf\xE9 \x80\rx"), QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac\rx"));
    EXPECT_EQ(ui::toBytes(QString::fromUtf8("\xc5\x92uvre"), "field"), "\x8Cuvre");  // "Œ"
}

TEST(DisplayTextBytes, ATextTheCodePageCannotHoldIsRefusedNamingTheFieldNotTheText) {
    try {
        // The fifth character, counted from one, is outside Windows-1252: four letters of "secr"
        // come before it, hence "character 5" below.
        ui::toBytes(QString::fromUtf8("secr\xc5\x81t"), "Password");
        FAIL() << "not refused";
    } catch (const ui::TextRefused& refused) {
        const std::string text = refused.what();
        EXPECT_NE(text.find("\"Password\""), std::string::npos) << text;
        EXPECT_NE(text.find("Windows-1252"), std::string::npos) << text;
        EXPECT_NE(text.find("character 5"), std::string::npos) << text;
        // The refused text may be a password, and the message ends up in a box, so it may tell the
        // position but not quote the text.
        EXPECT_EQ(text.find("secr"), std::string::npos) << text;
    }
}

TEST(ScriptedMessageBoxes, RecordsEveryBoxAndAnswersQuestionsInOrder) {
    testing_support::ScriptedMessageBoxes boxes;
    // Answers are queued before the questions and used up first in, first out. The error and
    // information boxes in between take none, so "second" still gets the false.
    boxes.answerNext(true);
    boxes.answerNext(false);
    boxes.error("Error opening database [x]");
    EXPECT_TRUE(boxes.question("first"));
    boxes.information("done\rExported : 1");
    EXPECT_FALSE(boxes.question("second"));

    EXPECT_EQ(boxes.shown(), (std::vector<ShownBox>{{BoxKind::Error, "Error opening database [x]"},
                                                    {BoxKind::Question, "first"},
                                                    {BoxKind::Information, "done\rExported : 1"},
                                                    {BoxKind::Question, "second"}}));
    EXPECT_EQ(boxes.texts(BoxKind::Question), (std::vector<std::string>{"first", "second"}));
    // These two counts show a mismatch in either direction: a question more than the test planned
    // for, or an answer that was never asked for.
    EXPECT_EQ(boxes.unansweredQuestions(), 0);
    EXPECT_EQ(boxes.pendingAnswers(), 0u);
}

TEST(ScriptedMessageBoxes, CountsQuestionsWithoutAQueuedAnswer) {
    testing_support::ScriptedMessageBoxes boxes;
    // With nothing queued the default answer is returned, which is false until setDefaultAnswer
    // changes it. The question counts as unanswered either way, so the total is 2 even though "b"
    // got the answer that was set.
    EXPECT_FALSE(boxes.question("a"));
    boxes.setDefaultAnswer(true);
    EXPECT_TRUE(boxes.question("b"));
    EXPECT_EQ(boxes.unansweredQuestions(), 2);
}

TEST(ScriptedMessageBoxes, LetsATestActWhileABoxIsUp) {
    testing_support::ScriptedMessageBoxes boxes;
    std::vector<std::string> seen;
    boxes.setOnShow([&](const ShownBox& box) {
        seen.push_back(box.text);
        // The hook runs for the inner box too, while the outer call is still under way. Without
        // this test of the text, each box would open another one without end.
        if (box.text == "outer") boxes.error("inner");
    });
    boxes.information("outer");
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST(MessageBoxSink, ShowsTheSettingsUnitsErrorsAsErrorBoxes) {
    testing_support::ScriptedMessageBoxes boxes;
    ui::MessageBoxSink sink(boxes);
    // Called through the base reference, as code that knows only common::MessageSink would call
    // it.
    common::MessageSink& asSink = sink;
    asSink.showError("Cannot write settings");
    EXPECT_EQ(boxes.shown(), (std::vector<ShownBox>{{BoxKind::Error, "Cannot write settings"}}));
}

// The real boxes, driven through their exec() by a scheduled click.
class QtMessageBoxesTest : public ::testing::Test {
protected:
    // Declared before boxes, which takes its address, and therefore destroyed after it.
    QWidget parent;
    ui::QtMessageBoxes boxes{&parent};
};

TEST_F(QtMessageBoxesTest, QuestionHasYesAndNoAndShowsTheSecondLine) {
    for (const bool yes : {true, false}) {
        QString text;
        QMessageBox::StandardButtons buttons;
        QWidget* boxParent = nullptr;
        // Scheduled before question() is called, because that call does not return until the box
        // is closed. The lambda copies what it needs out of the box, which is not to be touched
        // once question() has returned; the locals it writes to are still alive at that point.
        testing_support::whenShown<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            buttons = box->standardButtons();
            boxParent = box->parentWidget();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(boxes.question("This will stop the automatic downloading\rare you sure you want to exit"), yes);
        EXPECT_EQ(text, "This will stop the automatic downloading\nare you sure you want to exit");
        EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(boxParent, &parent);
    }
}

TEST_F(QtMessageBoxesTest, QuestionClosedWithoutAnAnswerIsNo) {
    // reject() ends the box without a click on Yes or No, so only a real Yes may count as consent.
    testing_support::whenShown<QMessageBox>([](QMessageBox* box) { box->reject(); });
    EXPECT_FALSE(boxes.question("Cancel Export ?"));
}

TEST_F(QtMessageBoxesTest, ErrorAndInformationHaveOneOkButtonAndPlainText) {
    // A copy of the box's properties, taken while it is open, so that they can be compared after
    // it has closed.
    struct Seen {
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat format;
        QString text;
    };
    std::vector<Seen> seen;
    auto record = [&](QMessageBox* box) {
        seen.push_back({box->icon(), box->standardButtons(), box->textFormat(), box->text()});
        box->button(QMessageBox::Ok)->click();
    };
    // The action is scheduled again for the second box, each time before the call that opens it.
    testing_support::whenShown<QMessageBox>(record);
    boxes.error("Error opening database [<b>driver</b>]");
    testing_support::whenShown<QMessageBox>(record);
    boxes.information("done");
    // Stops the test here if a box is missing, as the lines below index into seen.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(seen[0].text, "Error opening database [<b>driver</b>]");
    // With plain text the "<b>" of a driver's message appears as typed; automatic detection could
    // take it for markup and drop the tags from view.
    EXPECT_EQ(seen[0].format, Qt::PlainText);
    EXPECT_EQ(seen[1].icon, QMessageBox::Information);
    for (const Seen& box : seen) EXPECT_EQ(box.buttons, QMessageBox::Ok);
}

// The boxes object lives on the stack and notices that its parent has been deleted: parent() turns
// null instead of dangling, and the next box opens without a parent.
TEST(QtMessageBoxes, OutlivesItsParent) {
    auto* parent = new QWidget;
    ui::QtMessageBoxes boxes(parent);
    delete parent;
    EXPECT_EQ(boxes.parent(), nullptr);
    testing_support::whenShown<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->parentWidget(), nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    boxes.error("still shown");
}

// Long texts break at blanks: Qt's own wrapping would also break after a "/", cutting a
// path after its first folder. A word no line of the box can hold breaks after its "/" or
// "\\", and inside a folder name only where that name alone is too wide.
struct BreakCase {
    const char* name;
    QString text;
    QStringList lines;
};

class BreakAtBlanks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakAtBlanks, BreaksLongLinesAtBlanksAndKeepsLongWordsWhole) {
    const QFontMetrics metrics(QApplication::font());
    // Both limits are measured in letters of the font in use, so the cases do not depend on one
    // font's pixel sizes. Lines are filled up to width, 30 letters; a single word may go beyond
    // that up to widest, 50 letters, before it has to be cut.
    const int width = metrics.horizontalAdvance(QString(30, 'x'));
    const int widest = metrics.horizontalAdvance(QString(50, 'x'));
    EXPECT_EQ(ui::breakAtBlanks(GetParam().text, metrics, width, widest), GetParam().lines.join('\n'));
}

// In the last case two words of ten letters and a blank fit into 30 letters, but a third word
// would make 30 letters and two blanks, so the line breaks after every second word. The path in
// its brackets is wider than width yet not than widest, so it gets a line to itself and the words
// around it move to other lines. Leading blanks of a short text are kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, BreakAtBlanks,
    ::testing::Values(BreakCase{"ShortStaysAsItIs", "   Exported : 5", {"   Exported : 5"}},
                      BreakCase{"LineBreaksKept", "a b\nc", {"a b", "c"}},
                      BreakCase{"LongPathKeptWholeOnALineOfItsOwn",
                                "Error opening database [/srv/hourwise/data/sites/north/HOURWISE.FDB] now",
                                {"Error opening database", "[/srv/hourwise/data/sites/north/HOURWISE.FDB]", "now"}},
                      BreakCase{"WordsFillLines",
                                "xxxxxxxxxx xxxxxxxxxx xxxxxxxxxx xxxxxxxxxx",
                                {"xxxxxxxxxx xxxxxxxxxx", "xxxxxxxxxx xxxxxxxxxx"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A path wider than any line of the box: lines no wider than the widest, the path whole
// when they are put together again, each line ending after a separator unless a folder
// name alone is too wide.
TEST(BreakAtBlanks, BreaksAPathWiderThanTheBoxAfterItsSeparators) {
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(QString(30, 'x'));
    const int widest = metrics.horizontalAdvance(QString(50, 'x'));
    struct Row {
        QString path;
        QChar separator;
        bool nameTooWide;
    };
    // The first two paths have folder names that fit on a line, so every break can follow a
    // separator. In the third a name of 80 letters exceeds the widest line by itself and has to be
    // cut inside.
    for (const Row& row :
         {Row{"/srv/hourwise/data/sites/north-east-warehouse/attendance/nightly/HOURWISE.FDB", '/', false},
          Row{"C:\\Hourwise\\data\\sites\\north-east-warehouse\\attendance\\nightly\\HW.FDB", '\\', false},
          Row{"/srv/" + QString(80, 'n') + "/x", '/', true}}) {
        const QStringList lines = ui::breakAtBlanks(row.path, metrics, width, widest).split('\n');
        EXPECT_GT(lines.size(), 1) << row.path.toStdString();
        // Joined with nothing between them, the lines must give the path exactly: a break adds
        // only the line feed, no blank and no hyphen.
        EXPECT_EQ(lines.join(QString()), row.path);
        bool brokenInsideAName = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_LE(metrics.horizontalAdvance(lines[i]), widest) << lines[i].toStdString();
            // The last line is left out, since it ends with the file name and not with a
            // separator.
            if (i + 1 < lines.size() && !lines[i].endsWith(row.separator)) brokenInsideAName = true;
        }
        EXPECT_EQ(brokenInsideAName, row.nameTooWide) << lines.join(" | ").toStdString();
    }
}

TEST_F(QtMessageBoxesTest, AnErrorWithALongPathShowsThePathWholeOnOneLine) {
    const std::string path = "/srv/hourwise/data/sites/north-east-warehouse/attendance/HOURWISE_MAIN.FDB";
    const std::string text = "Error opening database [I/O error during \"open\" operation for file \"" + path +
                             "\"\rError while trying to open file\rNo such file or directory]";
    QStringList lines;
    // Both flags start at the failing value, so a box that was never inspected cannot pass.
    bool wrapped = true;
    bool clipped = true;
    testing_support::whenShown<QMessageBox>([&](QMessageBox* box) {
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        lines = label->text().split('\n');
        wrapped = label->wordWrap();
        // A label or box narrower than its size hint would cut off the end of a line, as word wrap
        // is expected to be off.
        clipped = label->width() < label->sizeHint().width() || box->width() < box->sizeHint().width();
        box->button(QMessageBox::Ok)->click();
    });
    boxes.error(text);
    EXPECT_FALSE(wrapped);
    EXPECT_FALSE(clipped);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return line.contains(QString::fromStdString(path));
    })) << lines.join(" | ").toStdString();
    // Breaking may have put a line feed in place of a blank, so both sides turn line feeds into
    // blanks and collapse runs of them before the comparison.
    EXPECT_EQ(lines.join(' ').simplified(), ui::displayText(text).replace('\n', ' ').simplified());
}

// A box with a 250-character path on a 1024 by 768 screen, opened over a window moved to a
// corner: sized first, then centred on the screen, every character and the OK button on it.
TEST(QtMessageBoxPlacement, ABoxWithALongPathLiesWhollyOnTheScreenCentred) {
    QWidget parent;
    // The middle of this window, about (1050, 800), is beyond the screen's corner, so a box
    // centred over its parent instead of over the screen would fail.
    parent.setGeometry(900, 700, 300, 200);
    parent.show();
    ui::QtMessageBoxes boxes(&parent);
    std::string path = "/srv/hourwise";
    // Each round adds 28 characters to the first 13, so the loop ends after eight rounds at 237.
    // The file name brings it to 255, and resize cuts it to exactly 250.
    for (int i = 0; path.size() < 230; ++i) path += "/site-" + std::to_string(i) + "-north-east-warehouse";
    path += "/HOURWISE_MAIN.FDB";
    path.resize(250);
    ASSERT_EQ(path.size(), 250u);
    const std::string text = "Error opening database [" + path + "]";
    bool whollyOnScreen = false;
    bool centred = false;
    bool okOnScreen = false;
    QString shownText;
    testing_support::whenShown<QMessageBox>([&](QMessageBox* box) {
        // Lets pending layout and move events take effect, so that the box is measured where it
        // finally lies.
        QApplication::processEvents();
        whollyOnScreen = testing_support::liesWhollyOnScreen(box);
        centred = testing_support::centredOnScreen(box);
        okOnScreen = testing_support::widgetOnScreen(box->button(QMessageBox::Ok));
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        shownText = label->text();
        EXPECT_TRUE(testing_support::widgetOnScreen(label));
        // The label could lie on the screen and still be too narrow for its text, so its width is
        // checked as well.
        EXPECT_GE(label->width(), label->sizeHint().width()) << "a line cut short";
        box->button(QMessageBox::Ok)->click();
    });
    boxes.error(text);
    EXPECT_TRUE(whollyOnScreen);
    EXPECT_TRUE(centred);
    EXPECT_TRUE(okOnScreen);
    // Every character shown: the lines put together again, less the blank a break replaced.
    EXPECT_EQ(shownText.remove('\n').remove(' '), QString::fromStdString(text).remove(' '));
}
