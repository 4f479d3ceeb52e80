#pragma once
// `clockferry readers [--set NUMBER=DIRECTION]... [--remove NUMBER]...`: the readers listed as
// an export sees them, or changed with the reader setup's rules under the export lock (see
// clockferry/run/ReaderChange.h) in one write, and listed again.
#include "common/ProgramEnvironment.h"

#include <string>
#include <vector>

namespace clockferry {

int readers(const common::ProgramEnvironment& environment, const std::vector<std::string>& settings,
            const std::vector<std::string>& removals);

}  // namespace clockferry
