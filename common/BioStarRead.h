#pragma once
// A run's BioStar statement run and its whole result fetched while the window stays alive:
// the driver works on a thread of its own (platform::OdbcQuery::open with a wait), and the
// run's thread meanwhile shows what is being read and pumps the window's events every
// common::kEventPumpInterval, so that a click on Cancel is answered at once, however long
// BioStar takes. A cancel confirmed there (or a request to end the program) stops the read:
// the driver's call is cut short and nothing of the result is kept.
//
//   if (auto early = common::readFromBioStar(query, host, state.cancelRequested, "Cancel Export ?", "events"))
//       return *early;   // Cancelled or Interrupted
#include "common/RunHost.h"
#include "common/RunOutcome.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class OdbcQuery;
}

namespace common {

// "Reading events ..." while the statement runs, then with the rows fetched so far.
std::string bioStarReadingText(const std::string& what, std::int64_t rowsRead);

// Opens query (its statement set); nothing when it is open with every row, Cancelled or
// Interrupted when the read was stopped. Throws what open() throws.
std::optional<RunOutcome> readFromBioStar(platform::OdbcQuery& query, RunHost& host, bool& cancelRequested,
                                          const std::string& cancelQuestion, const std::string& what);

}  // namespace common
