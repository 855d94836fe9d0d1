// A JSON number from its text, converted by the standard library.
//
// RapidJSON 1.1.0 (the Debian package) gets numbers wrong in its full-precision mode:
// a zero with an exponent ("0e+200" reads as 3.06e+200), and long significands with
// large exponents, through undefined behaviour in its DiyFp arithmetic. The reader
// hands each number over as text instead, and std::from_chars, which rounds every
// decimal correctly, converts it here.
#pragma once

#include <cstdint>
#include <string_view>

namespace qvsim {

struct JsonNumber {
    double value = 0.0;
    std::int64_t integer = 0;  // when isInteger
    bool isInteger = false;    // written without a point or exponent, and fits 64 bits
};

enum class NumberRead { Ok, TooLarge, Bad };

// True for a JSON number written without a point or an exponent. A plain loop: numbers
// are short, and a search per character of ".eE" would cost more than the number.
inline bool isIntegerText(std::string_view text)
{
    for (char c : text)
        if (c == '.' || c == 'e' || c == 'E')
            return false;
    return true;
}

// `text` is a number the JSON reader accepted. A number too small for a double reads
// as zero of its sign; one too large is TooLarge.
NumberRead readJsonNumber(std::string_view text, JsonNumber& out);

}  // namespace qvsim
