// The --sizes=N,N,... list the benchmark programs take.
#pragma once

#include <cstddef>
#include <vector>

namespace qvbench {

// Reads "1000,100000": positive counts up to 50,000,000, comma-separated. False (with
// `sizes` unspecified) for anything else, an empty list included.
bool parseSizes(const char* text, std::vector<std::size_t>& sizes);

}  // namespace qvbench
