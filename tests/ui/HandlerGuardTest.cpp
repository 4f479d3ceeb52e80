/*
 * Runs handlers through ui::runGuarded and checks its two results: the returned bool, true only
 * when the handler came back normally, and the boxes it opened, which ScriptedMessageBoxes records
 * instead of showing. A table of thrown values feeds one parameterised test; the single tests
 * below it cover a handler that returns, one that fails halfway and one called by a Qt signal.
 */
#include <gtest/gtest.h>

#include "platform/firebird/FirebirdError.h"
#include "platform/odbc/OdbcError.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "ui/HandlerGuard.h"

#include <QPushButton>

#include <functional>
#include <stdexcept>

using testing_support::BoxKind;
using testing_support::ShownBox;

struct FailureCase {
    const char* name;
    std::function<void()> body;
    std::string shown;
};

class RunGuarded : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RunGuarded, ShowsOneErrorBoxWithTheFailuresMessage) {
    testing_support::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(ui::runGuarded(boxes, GetParam().body));
    EXPECT_EQ(boxes.shown(), (std::vector<ShownBox>{{BoxKind::Error, GetParam().shown}}));
}

// An exception whose what() is empty but not null. Its message would leave the error box blank, so
// the table expects kUnknownFailureText for it, just as for a thrown int.
struct EmptyMessage : std::exception {
    const char* what() const noexcept override { return ""; }
};

// The name field becomes the end of the test's name, so it has to be unique here and made of
// letters, digits and underscores. The two database errors expect their message alone: the number
// 335544472 must not show up in the box.
INSTANTIATE_TEST_SUITE_P(
    Failures, RunGuarded,
    ::testing::Values(FailureCase{"StandardException", [] { throw std::runtime_error("Disk full"); }, "Disk full"},
                      FailureCase{"LogicError", [] { throw std::out_of_range("index 3"); }, "index 3"},
                      FailureCase{"NotAnException", [] { throw 42; }, ui::kUnknownFailureText},
                      FailureCase{"EmptyMessage", [] { throw EmptyMessage(); }, ui::kUnknownFailureText},
                      FailureCase{"AttendanceDatabaseError",
                                  [] { throw platform::FirebirdError("Login failed", 335544472); }, "Login failed"},
                      FailureCase{"BioStarError", [] { throw platform::OdbcError("[SQLite]no such table: TB_USER"); },
                                  "[SQLite]no such table: TB_USER"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunGuarded, ShowsNothingWhenTheHandlerReturns) {
    testing_support::ScriptedMessageBoxes boxes;
    int calls = 0;
    EXPECT_TRUE(ui::runGuarded(boxes, [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(RunGuarded, EndsTheHandlerWhereItFails) {
    testing_support::ScriptedMessageBoxes boxes;
    std::vector<int> steps;
    // Records a number only after the check for failure, so a failing step leaves no trace: with
    // step 2 failing, steps holds just 1, and a 3 would mean that the handler went on.
    const auto step = [&](int number, bool fails) {
        if (fails) throw std::runtime_error("step " + std::to_string(number) + " failed");
        steps.push_back(number);
    };
    EXPECT_FALSE(ui::runGuarded(boxes, [&] {
        step(1, false);
        step(2, true);
        step(3, false);
    }));
    EXPECT_EQ(steps, std::vector<int>{1});
    EXPECT_EQ(boxes.texts(BoxKind::Error), std::vector<std::string>{"step 2 failed"});
}

// Qt does not support an exception leaving a slot, so the guard sits inside the slot itself. The
// second click shows that the button still works after the first failure and that each failure
// opens its own box.
TEST(RunGuarded, KeepsAFailingClickHandlerInsideTheEventLoop) {
    testing_support::ScriptedMessageBoxes boxes;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button,
                     [&boxes] { ui::runGuarded(boxes, [] { throw std::runtime_error("Cannot open settings"); }); });
    button.click();
    button.click();
    EXPECT_EQ(boxes.texts(BoxKind::Error), (std::vector<std::string>{"Cannot open settings", "Cannot open settings"}));
}
