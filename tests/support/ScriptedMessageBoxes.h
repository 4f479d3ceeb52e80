#pragma once
// Message boxes for widget tests: nothing is shown and nothing blocks. Every box is recorded
// with its kind and its text (the 8-bit text as given, "\r" and all); questions take their
// answers from a queue filled by the test. Both programs' window tests use it in place of
// QtMessageBoxes.
//
//     testing_support::ScriptedMessageBoxes boxes;
//     boxes.answerNext(true);                // the next question is answered Yes
//     window.BitBtn2Click();
//     EXPECT_EQ(boxes.shown(), (std::vector<testing_support::ShownBox>{{testing_support::BoxKind::Question, "..."}}));
#include "ui/MessageBoxes.h"

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

enum class BoxKind { Error, Information, Question };

struct ShownBox {
    BoxKind kind;
    std::string text;
    bool operator==(const ShownBox&) const = default;
};

// Readable test failure output: Error("text").
std::ostream& operator<<(std::ostream& out, BoxKind kind);
std::ostream& operator<<(std::ostream& out, const ShownBox& box);

class ScriptedMessageBoxes final : public ui::MessageBoxes {
public:
    // Queues the answer to the next question not yet answered: true is Yes, false is No.
    void answerNext(bool yes);
    // The answer given when a question finds the queue empty (No unless set). Such questions
    // are counted, so a test can tell that it forgot an answer.
    void setDefaultAnswer(bool yes);
    int unansweredQuestions() const { return unanswered_; }
    // Answers queued but not yet used.
    std::size_t pendingAnswers() const { return answers_.size(); }

    // Called after a box has been recorded and before the call returns, as a user would act
    // while the box is up (for example to let a test press a button in the middle of a run).
    void setOnShow(std::function<void(const ShownBox&)> onShow);

    // Every box in the order shown.
    const std::vector<ShownBox>& shown() const { return shown_; }
    // The texts of the boxes of one kind, in order.
    std::vector<std::string> texts(BoxKind kind) const;
    // Forgets what was shown (the queued answers stay).
    void clearShown();

    void error(const std::string& text) override;
    void information(const std::string& text) override;
    bool question(const std::string& text) override;

private:
    void record(BoxKind kind, const std::string& text);

    std::vector<ShownBox> shown_;
    std::deque<bool> answers_;
    bool defaultAnswer_ = false;
    int unanswered_ = 0;
    std::function<void(const ShownBox&)> onShow_;
};

}  // namespace testing_support
