// Reading JSON with every number converted from its text by the standard library.
//
// RapidJSON 1.1.0 (the Debian package) gets numbers wrong in its full-precision mode:
// a zero with an exponent ("0e+200" reads as 3.06e+200), and long significands with
// large exponents, through undefined behaviour in its DiyFp arithmetic (an index past
// its table of powers among them). Here its reader hands each number over as text and
// std::from_chars, which rounds every decimal correctly, converts it.
// Errors: false with the offset of the fault and RapidJSON's wording of it.
#pragma once

#include <cstddef>
#include <string>

#include <rapidjson/document.h>

namespace qvsim {

// Parses `text` in place (it must end with a null character) into `doc`. Integers keep
// their integer kinds as RapidJSON gives them; a number too large for a double is an
// error; one too small reads as zero of its sign.
bool parseJsonInSitu(char* text, rapidjson::Document& doc, std::size_t& errorOffset, std::string& error);

}  // namespace qvsim
