// Reading numbers, distances and points from typed input.
//
// A number is decimal with an optional exponent ("2.5", "-.5", "1e3"); a distance is a
// number, a fraction ("3/4"), a mixed number ("1-3/4" or "1 3/4"), or feet and
// inches ("2'", "2'6", "2'-6.5\"", "6\""; a drawing unit is an inch). A point is
// "x,y" or "x,y,z" of numbers, in the current UCS. Hexadecimal, "inf", "nan" and
// values out of the double range are not numbers. Error contract: each answers false
// and leaves its output unchanged for input it cannot read.
#pragma once

#include <string_view>

#include "host/qvge.h"

namespace qvsim {

bool parseNumber(std::wstring_view text, double& value);
bool parseDistance(std::wstring_view text, double& value);
// `ucsPoint` receives the coordinates as typed (z 0 when not given).
bool parsePoint(std::wstring_view text, QvGePoint3d& ucsPoint);

}  // namespace qvsim
