#pragma once
// The one convention of both programs: every window handler runs its own body inside
// runGuarded, so that a failure the handler does not expect ends the handler where it
// happens and is shown in one standard error box, whoever called the handler (a control, a
// timer, another handler or a test), and no exception ever crosses Qt's event loop (which Qt
// does not support). Controls are connected to handlers plainly. Failures a handler expects
// it still catches and reports itself.
//
//     void MainWindow::convertClicked() {
//         ui::runGuarded(boxes_, [&] { ... });
//     }
//     connect(convertButton, &QToolButton::clicked, this, [this] { convertClicked(); });
#include "ui/MessageBoxes.h"

#include <exception>
#include <string>
#include <utility>

namespace ui {

// The text shown for a failure that carries no message of its own.
inline constexpr const char* kUnknownFailureText = "An unexpected error occurred.";

// The message of a failure as the error box shows it: what() (the platform's database
// errors carry the driver's own text alone), else kUnknownFailureText.
std::string failureMessage(std::exception_ptr failure);

// Shows failureMessage(failure) in one error box. Never throws.
void showFailure(MessageBoxes& boxes, std::exception_ptr failure) noexcept;

// Runs body; true when it returned normally, false when it threw and the failure was shown.
template <class Body>
bool runGuarded(MessageBoxes& boxes, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        showFailure(boxes, std::current_exception());
        return false;
    }
}

}  // namespace ui
