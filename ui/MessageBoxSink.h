#pragma once
// Lets the settings units that know nothing of windows (common::MessageSink, for example the
// connection settings store's failure boxes) show their errors through a window's boxes.
#include "common/MessageSink.h"
#include "ui/MessageBoxes.h"

namespace ui {

class MessageBoxSink final : public common::MessageSink {
public:
    explicit MessageBoxSink(MessageBoxes& boxes) : boxes_(boxes) {}
    void showError(const std::string& text) override { boxes_.error(text); }

private:
    MessageBoxes& boxes_;
};

}  // namespace ui
