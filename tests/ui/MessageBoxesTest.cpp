#include <gtest/gtest.h>

#include "tests/support/EventWaiting.h"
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

struct DisplayCase {
    const char* name;
    std::string bytes;
    QString shown;
};

class DisplayText : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayText, DecodesUtf8AndBreaksLinesAtLoneCarriageReturns) {
    EXPECT_EQ(ui::displayText(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, DisplayText,
                         ::testing::Values(DisplayCase{"Plain", "Cancel Export ?", "Cancel Export ?"},
                                           DisplayCase{"LoneCarriageReturn",
                                                       "************ Finished ************\rExported : 5",
                                                       "************ Finished ************\nExported : 5"},
                                           DisplayCase{"CarriageReturnLineFeedKept", "a\r\nb", "a\r\nb"},
                                           DisplayCase{"CarriageReturnAtEnd", "a\r", "a\n"},
                                           DisplayCase{"TwoCarriageReturns", "a\r\rb", "a\n\nb"},
                                           DisplayCase{"CarriageReturnBeforeCrLf", "a\r\r\nb", "a\n\r\nb"},
                                           DisplayCase{"Utf8", "Caf\xc3\xa9", QString::fromUtf8("Caf\xc3\xa9")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayTextBytes, EditBoxTextsRoundTripAndKeepCarriageReturns) {
    const std::string bytes = "Caf\xc3\xa9\rx";
    EXPECT_EQ(ui::fromBytes(bytes), QString::fromUtf8(bytes.c_str()));
    EXPECT_EQ(ui::toBytes(ui::fromBytes(bytes)), bytes);
}

TEST(ScriptedMessageBoxes, RecordsEveryBoxAndAnswersQuestionsInOrder) {
    testing_support::ScriptedMessageBoxes boxes;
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
    EXPECT_EQ(boxes.unansweredQuestions(), 0);
    EXPECT_EQ(boxes.pendingAnswers(), 0u);
}

TEST(ScriptedMessageBoxes, CountsQuestionsWithoutAQueuedAnswer) {
    testing_support::ScriptedMessageBoxes boxes;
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
        if (box.text == "outer") boxes.error("inner");
    });
    boxes.information("outer");
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST(MessageBoxSink, ShowsTheSettingsUnitsErrorsAsErrorBoxes) {
    testing_support::ScriptedMessageBoxes boxes;
    ui::MessageBoxSink sink(boxes);
    common::MessageSink& asSink = sink;
    asSink.showError("Cannot write settings");
    EXPECT_EQ(boxes.shown(), (std::vector<ShownBox>{{BoxKind::Error, "Cannot write settings"}}));
}

// The real boxes, driven through their exec() by a scheduled click.
class QtMessageBoxesTest : public ::testing::Test {
protected:
    QWidget parent;
    ui::QtMessageBoxes boxes{&parent};
};

TEST_F(QtMessageBoxesTest, QuestionHasYesAndNoAndShowsTheSecondLine) {
    for (const bool yes : {true, false}) {
        QString text;
        QMessageBox::StandardButtons buttons;
        QWidget* boxParent = nullptr;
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
    testing_support::whenShown<QMessageBox>([](QMessageBox* box) { box->reject(); });
    EXPECT_FALSE(boxes.question("Cancel Export ?"));
}

TEST_F(QtMessageBoxesTest, ErrorAndInformationHaveOneOkButtonAndPlainText) {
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
    testing_support::whenShown<QMessageBox>(record);
    boxes.error("Error opening database [<b>driver</b>]");
    testing_support::whenShown<QMessageBox>(record);
    boxes.information("done");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(seen[0].text, "Error opening database [<b>driver</b>]");
    EXPECT_EQ(seen[0].format, Qt::PlainText);
    EXPECT_EQ(seen[1].icon, QMessageBox::Information);
    for (const Seen& box : seen) EXPECT_EQ(box.buttons, QMessageBox::Ok);
}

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

// Long texts break at blanks only: Qt's own wrapping would also break after a "/", cutting
// a path after its first folder.
struct BreakCase {
    const char* name;
    QString text;
    QStringList lines;
};

class BreakAtBlanks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakAtBlanks, BreaksLongLinesAtBlanksAndKeepsLongWordsWhole) {
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(QString(30, 'x'));
    EXPECT_EQ(ui::breakAtBlanks(GetParam().text, metrics, width), GetParam().lines.join('\n'));
}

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

TEST_F(QtMessageBoxesTest, AnErrorWithALongPathShowsThePathWholeOnOneLine) {
    const std::string path = "/srv/hourwise/data/sites/north-east-warehouse/attendance/HOURWISE_MAIN.FDB";
    const std::string text = "Error opening database [I/O error during \"open\" operation for file \"" + path +
                             "\"\rError while trying to open file\rNo such file or directory]";
    QStringList lines;
    bool wrapped = true;
    bool clipped = true;
    testing_support::whenShown<QMessageBox>([&](QMessageBox* box) {
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        lines = label->text().split('\n');
        wrapped = label->wordWrap();
        clipped = label->width() < label->sizeHint().width() || box->width() < box->sizeHint().width();
        box->button(QMessageBox::Ok)->click();
    });
    boxes.error(text);
    EXPECT_FALSE(wrapped);
    EXPECT_FALSE(clipped);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return line.contains(QString::fromStdString(path));
    })) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines.join(' ').simplified(), ui::displayText(text).replace('\n', ' ').simplified());
}
