#pragma once
// How the settings units and runs without a window tell the user something. The program
// passes its message boxes in; tests pass a recorder.
#include <string>

namespace common {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // A modal error box with an OK button.
    virtual void showError(const std::string& text) = 0;
};

}  // namespace common
