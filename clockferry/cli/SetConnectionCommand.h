#pragma once
// `clockferry set-connection`: the BioStar connection string from standard input (never
// from the command line, where any account could read it), tested unless asked not to, and
// stored sealed where both programs' windows read it.
#include "common/ProgramEnvironment.h"

#include <istream>

namespace clockferry {

int setConnection(const common::ProgramEnvironment& environment, std::istream& input, bool test);

}  // namespace clockferry
