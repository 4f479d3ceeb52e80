#include <gtest/gtest.h>

#include "platform/firebird/FirebirdError.h"
#include "platform/odbc/OdbcError.h"
#include "ui/HandlerGuard.h"
#include "ui/ScriptedMessageBoxes.h"

#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <stdexcept>

using ui::BoxKind;
using ui::ShownBox;

struct FailureCase {
    const char* name;
    std::function<void()> body;
    std::string shown;
};

class RunGuarded : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RunGuarded, ShowsOneErrorBoxWithTheFailuresMessage) {
    ui::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(ui::runGuarded(boxes, GetParam().body));
    EXPECT_EQ(boxes.shown(), (std::vector<ShownBox>{{BoxKind::Error, GetParam().shown}}));
}

struct EmptyMessage : std::exception {
    const char* what() const noexcept override { return ""; }
};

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
    ui::ScriptedMessageBoxes boxes;
    int calls = 0;
    EXPECT_TRUE(ui::runGuarded(boxes, [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(RunGuarded, EndsTheHandlerWhereItFails) {
    ui::ScriptedMessageBoxes boxes;
    std::vector<int> steps;
    ui::runGuarded(boxes, [&] {
        steps.push_back(1);
        throw std::runtime_error("step 2 failed");
        steps.push_back(3);
    });
    EXPECT_EQ(steps, std::vector<int>{1});
}

TEST(Guarded, KeepsAFailingClickHandlerInsideTheEventLoop) {
    ui::ScriptedMessageBoxes boxes;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button,
                     ui::guarded(boxes, [] { throw std::runtime_error("Cannot open settings"); }));
    button.click();
    button.click();
    EXPECT_EQ(boxes.texts(BoxKind::Error), (std::vector<std::string>{"Cannot open settings", "Cannot open settings"}));
}

TEST(Guarded, PassesTheSignalsArgumentsWhenTheHandlerTakesThem) {
    ui::ScriptedMessageBoxes boxes;
    QSpinBox spin;
    spin.setRange(0, 100);
    int seen = -1;
    QObject::connect(&spin, &QSpinBox::valueChanged, &spin, ui::guarded(boxes, [&](int value) { seen = value; }));
    spin.setValue(42);
    EXPECT_EQ(seen, 42);
    EXPECT_TRUE(boxes.shown().empty());
}
