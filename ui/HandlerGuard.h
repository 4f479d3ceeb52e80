#pragma once
// Every window handler runs inside runGuarded (or is connected through guarded), so that a
// failure the handler does not expect ends the handler where it happens and is shown in one
// standard error box, and no exception ever crosses Qt's event loop (which Qt does not
// support). Failures a handler expects it still catches and reports itself.
//
//     connect(SpeedButton1, &QToolButton::clicked, this,
//             ui::guarded(boxes_, [this] { BitBtn1Click(); }));
//     // or, inside a slot:
//     ui::runGuarded(boxes_, [&] { BitBtn1Click(); });
#include "ui/MessageBoxes.h"

#include <exception>
#include <string>
#include <type_traits>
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

// Wraps a handler for connect(): the returned callable takes the signal's arguments and runs
// the handler guarded, passing them on when the handler takes them all and calling it
// without arguments otherwise (so a no-argument handler fits clicked(bool)). The boxes must
// outlive the connection (a window's own member boxes do).
template <class Handler>
auto guarded(MessageBoxes& boxes, Handler handler) {
    return [&boxes, handler = std::move(handler)](auto&&... arguments) mutable {
        runGuarded(boxes, [&] {
            if constexpr (std::is_invocable_v<Handler&, decltype(arguments)...>) {
                handler(std::forward<decltype(arguments)>(arguments)...);
            } else {
                handler();
            }
        });
    };
}

}  // namespace ui
