/*
 * Stands in for message boxes by recording each one and answering questions from a queue instead
 * of waiting for a user. All three kinds go through record(), which stores the box and then calls
 * the hook, if one is set.
 */
#include "tests/support/ScriptedMessageBoxes.h"

#include <utility>

namespace testing_support {

std::ostream& operator<<(std::ostream& out, BoxKind kind) {
    switch (kind) {
        case BoxKind::Error: return out << "Error";
        case BoxKind::Information: return out << "Information";
        case BoxKind::Question: return out << "Question";
    }
    // Reached only by a value outside the three cases above.
    return out << "?";
}

std::ostream& operator<<(std::ostream& out, const ShownBox& box) {
    return out << box.kind << "(\"" << box.text << "\")";
}

void ScriptedMessageBoxes::answerNext(bool yes) { answers_.push_back(yes); }

void ScriptedMessageBoxes::setDefaultAnswer(bool yes) { defaultAnswer_ = yes; }

void ScriptedMessageBoxes::setOnShow(std::function<void(const ShownBox&)> onShow) { onShow_ = std::move(onShow); }

std::vector<std::string> ScriptedMessageBoxes::texts(BoxKind kind) const {
    std::vector<std::string> result;
    for (const ShownBox& box : shown_) {
        if (box.kind == kind) {
            result.push_back(box.text);
        }
    }
    return result;
}

void ScriptedMessageBoxes::clearShown() { shown_.clear(); }

void ScriptedMessageBoxes::record(BoxKind kind, const std::string& text) {
    shown_.push_back({kind, text});
    if (onShow_) {
        // A copy: the hook may show further boxes, which can move the vector.
        const ShownBox box = shown_.back();
        onShow_(box);
    }
}

void ScriptedMessageBoxes::error(const std::string& text) { record(BoxKind::Error, text); }

void ScriptedMessageBoxes::information(const std::string& text) { record(BoxKind::Information, text); }

bool ScriptedMessageBoxes::question(const std::string& text) {
    // The answer is settled before record() runs the hook, so answers the hook adds, or questions
    // it asks, affect later questions and not this one. With an empty queue the default is given
    // and the question counted as unanswered.
    bool answer = defaultAnswer_;
    if (answers_.empty()) {
        ++unanswered_;
    } else {
        answer = answers_.front();
        answers_.pop_front();
    }
    record(BoxKind::Question, text);
    return answer;
}

}  // namespace testing_support
