// Numbers in pictures: fixed decimals, the same text on every machine and locale.
//
// Error contract: never fails; a value that is not a finite number is written as 0
// (the writer leaves out shapes with such points before they get here).
#pragma once

#include <string>

namespace qvsim {

// Decimals of every coordinate in a picture (picture units are pixels).
constexpr int kSvgDecimals = 2;

// `value` rounded to kSvgDecimals, trailing zeros and a trailing point dropped, and no
// negative zero: 12.5, -3, 0.07.
void appendSvgNumber(std::string& out, double value);
std::string svgNumber(double value);

}  // namespace qvsim
