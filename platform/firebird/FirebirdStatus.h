#pragma once
// Reading Firebird's status vector, inside platform/firebird only.
#include <ibase.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The error codes (isc_arg_gds entries) of a status vector, in order, read up to its end
// marker or up to size entries, whichever comes first. A copy that the database library cut
// at its first zero entry still gives the codes before that point.
std::vector<long long> statusCodes(const ISC_STATUS* status, std::size_t size);

// The messages of a status vector, one a line, as Firebird words them.
std::string statusMessage(const ISC_STATUS* status);

}  // namespace platform
