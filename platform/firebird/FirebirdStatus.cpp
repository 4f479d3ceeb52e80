/*
 * Reads a status vector two ways: as bare codes, by walking its entries, and as text, by letting
 * the client word it.
 */
#include "platform/firebird/FirebirdStatus.h"

namespace platform {

std::vector<long long> statusCodes(const ISC_STATUS* status, std::size_t size) {
    std::vector<long long> codes;
    std::size_t i = 0;
    while (i < size && status[i] != isc_arg_end) {
        const ISC_STATUS kind = status[i];
        // A kind whose value was cut off is dropped rather than read past the end.
        if (i + 1 >= size) break;
        if (kind == isc_arg_gds) codes.push_back(static_cast<long long>(status[i + 1]));
        // A counted string carries its length and its address: two entries after the kind.
        i += kind == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

std::string statusMessage(const ISC_STATUS* status) {
    std::string message;
    char buffer[512];
    const ISC_STATUS* cursor = status;
    // Each call moves cursor to the next message and returns 0 when none is left.
    while (fb_interpret(buffer, sizeof buffer, &cursor)) {
        if (!message.empty()) message += "\n";
        message += buffer;
    }
    return message;
}

}  // namespace platform
