#pragma once
// What a run's scripted host showed in its message boxes, and the answers it gives to the
// run's questions, in order (No once the script is used up).
#include <deque>
#include <string>
#include <vector>

namespace testing_support {

struct RecordedBoxes {
    std::vector<std::string> errors;
    std::vector<std::string> informations;
    std::vector<std::string> questions;
    std::deque<bool> answers;  // next answers to questions; No when empty

    bool answer(const std::string& question) {
        questions.push_back(question);
        if (answers.empty()) return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
};

}  // namespace testing_support
