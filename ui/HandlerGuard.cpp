#include "ui/HandlerGuard.h"

#include <soci/error.h>

namespace ui {

std::string failureMessage(std::exception_ptr failure) {
    std::string message;
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const soci::soci_error& e) {
        // what() appends the statement and its parameter values, which may hold a password.
        message = e.get_error_message();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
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
