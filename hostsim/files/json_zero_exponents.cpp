// Blanking the exponents of zeros in JSON text before RapidJSON reads it.
#include "hostsim/files/json_zero_exponents.h"

namespace qvsim {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number starting at p: when its digits are all zeros and it has an exponent, the
// exponent is blanked. Answers the first character after the number.
char* zeroWithoutExponent(char* p)
{
    if (*p == '-')
        ++p;
    bool nonZero = false;
    for (; isDigit(*p) || *p == '.'; ++p)
        nonZero = nonZero || (*p >= '1' && *p <= '9');
    if (*p != 'e' && *p != 'E')
        return p;
    char* exponent = p++;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    while (isDigit(*p))
        ++p;
    if (!nonZero && p > digits)  // an exponent without digits stays for the parser to refuse
        for (char* q = exponent; q < p; ++q)
            *q = ' ';
    return p;
}

}  // namespace

void blankExponentsOfZeros(char* json)
{
    bool inString = false;
    for (char* p = json; *p;) {
        if (inString) {
            if (*p == '\\' && p[1])
                p += 2;
            else
                inString = *p++ != '"';
        } else if (*p == '"') {
            inString = true;
            ++p;
        } else if (*p == '-' || isDigit(*p)) {
            p = zeroWithoutExponent(p);
        } else {
            ++p;
        }
    }
}

}  // namespace qvsim
