// Comparing two SVG texts the way the reference pictures are kept: the same text apart
// from numbers, and numbers equal after rounding (within a tolerance).
#pragma once

#include <string>
#include <string_view>

namespace render_test {

// True when `a` and `b` agree; otherwise false with the first difference described
// (its line and both pieces).
bool sameAfterRounding(std::string_view a, std::string_view b, double tolerance, std::string& difference);

}  // namespace render_test
