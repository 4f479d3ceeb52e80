#include "ui/HandlerGuard.h"

namespace ui {

std::string failureMessage(std::exception_ptr failure) {
    std::string message;
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const std::exception& e) {
        // The platform's database errors carry the driver's own text alone, never the
        // statement or its parameter values.
        message = e.what();
    } catch (...) {}
    return message.empty() ? std::string(kUnknownFailureText) : message;
}

void showFailure(MessageBoxes& boxes, std::exception_ptr failure) noexcept {
    try {
        boxes.error(failureMessage(failure));
    } catch (...) {
        // The box itself failed (out of memory): there is nothing left to tell the user with.
    }
}

}  // namespace ui
