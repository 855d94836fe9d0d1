// A guard for RapidJSON 1.1.0 (the Debian package): in its full-precision mode it reads
// a zero with an exponent wrongly ("0e+200" as 3.06e+200, "0.0e+300" as 3.3e+299),
// through undefined behaviour in its DiyFp arithmetic.
// Error contract: none; text that is not JSON is left for the parser to refuse.
#pragma once

namespace qvsim {

// Blanks the exponent of every number outside strings whose digits are all zeros, so
// that the parser reads a plain zero of the same sign. Only exponent characters are
// overwritten, with spaces: offsets and line numbers stay as they were.
void blankExponentsOfZeros(char* json);

}  // namespace qvsim
