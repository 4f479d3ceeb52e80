#include <gtest/gtest.h>

#include "tests/support/EventWaiting.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "ui/DisplayText.h"
#include "ui/MessageBoxSink.h"
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>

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
