// Distances as text in the host's linear unit modes (qvdbRToS).
//
// [X] 1 scientific "1.5500E+01"; 2 decimal "15.5000" (trailing zeros kept, as the
//     host prints them: precision 4 gives 2.5000; halves round away from zero);
//     3 engineering "1'-3.5000\"";
//     4 architectural "1'-3 1/2\""; 5 fractional "15 1/2"
// [X] precision: decimals for modes 1-3, the fraction's denominator 2^p for 4 and 5
//     (reduced: 1/2, not 8/16); -1 takes LUNITS / LUPREC of the current drawing
// [X] a drawing unit is an inch in modes 3 and 4; feet are always shown there ("0'-6\"")
// [X] negative zero prints as zero; rounding carries (11.99 in architectural p 0 is 1'-0")
// [ ] zero suppression (DIMZIN-like), UNITMODE's spaceless forms, surveyor angles
//
// Errors: false for a non-finite value, a unit outside 1..5 or -1, a precision outside
// 0..8 or -1.
#pragma once

#include <string>

namespace qvsim {

bool formatLinear(double value, int unit, int precision, std::wstring& text);

}  // namespace qvsim
