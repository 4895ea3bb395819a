#pragma once

#include <ostream>

namespace host
{
// A few lines on what a host sees of the loaded module: factory, classes,
// buses, parameters and the size of the saved state.
void printSummary (std::ostream& out);
} // namespace host
