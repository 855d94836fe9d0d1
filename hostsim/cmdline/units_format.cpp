// The five linear unit formats and qvdbRToS.
#include "hostsim/cmdline/units_format.h"

#include <charconv>
#include <cmath>
#include <string>

#include "host/qvdb.h"
#include "hostsim/cmdline/arming.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/faults/faults.h"

namespace qvsim {

namespace {

// Turns a double into text in one of five linear unit modes. qvdbRToS checks the buffer and hands
// over to formatLinear, which resolves -1 from the current drawing, checks the ranges and picks
// one builder. The builders make plain ASCII text, which is why widening it character by character
// is enough. The feet and fraction modes work on the magnitude and put the minus sign back only if
// the rounded result is not zero.
std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Fixed-point text with `decimals` digits, locale-independent; halves round away from
// zero (2.5 with no decimals is 3), as a person reads them.
std::string fixed(double v, int decimals)
{
    const double step = std::pow(10.0, decimals);
    // to_chars alone would round an exact tie to even, so 2.5 with no decimals would give 2;
    // rounding first gives 3. From about 2^52 steps on, a double has no half step left to round,
    // so the value passes unchanged.
    if (std::fabs(v * step) < 4.5e15)
        v = std::round(v * step) / step;
    // The largest double has 309 digits before the point; with a sign, the point and 8 decimals it
    // still fits.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
    // "-0.00" after rounding is zero.
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string scientific(double v, int decimals)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
    std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
    // Mantissa "E" sign and at least two exponent digits: 1.5500E+01.
    const auto e = s.find('e');
    if (e == std::string::npos)
        return s;
    std::string mantissa = s.substr(0, e);
    std::string exponent = s.substr(e + 1);
    char sign = '+';
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        sign = exponent[0];
        exponent.erase(0, 1);
    }
    if (exponent.size() < 2)
        exponent.insert(0, 2 - exponent.size(), '0');
    // A nonzero value has a nonzero leading digit, so only negative zero loses its sign here.
    if (!mantissa.empty() && mantissa[0] == '-' && mantissa.find_first_not_of("-0.") == std::string::npos)
        mantissa.erase(0, 1);
    return mantissa + "E" + sign + exponent;
}

// Whole units and a reduced fraction with denominator 2^precision, rounded to the nearest.
struct Fraction {
    // A double, because large magnitudes would not fit a long long.
    double whole = 0.0;
    long long numerator = 0;
    long long denominator = 1;
};

Fraction toFraction(double magnitude, int precision)
{
    const long long den = 1LL << precision;
    Fraction f;
    // Past 2^53 steps a double holds no fraction, and the count of steps may not fit a
    // long long: the whole units alone.
    constexpr double kExactSteps = 9007199254740992.0;
    // The negated test also sends a NaN down this branch, before any cast to an integer.
    if (!(std::fabs(magnitude) * static_cast<double>(den) < kExactSteps)) {
        f.whole = std::round(magnitude);
        return f;
    }
    // Rounding the total count of steps, not the fraction alone, lets a carry reach the whole
    // units. 15.5 at precision 4 is 248 sixteenths: whole 15, numerator 8, reduced below to 1/2.
    // 11.99 is 191.84, rounded to 192: whole 12, numerator 0.
    const double steps = std::round(magnitude * static_cast<double>(den));
    f.whole = std::floor(steps / static_cast<double>(den));
    f.numerator = static_cast<long long>(steps - f.whole * static_cast<double>(den));
    f.denominator = den;
    // The denominator is a power of two, so halving is the full reduction; a zero numerator would
    // never leave the loop without the first test.
    while (f.numerator != 0 && f.numerator % 2 == 0) {
        f.numerator /= 2;
        f.denominator /= 2;
    }
    return f;
}

// One half reads "1/2" without wholeIfZero and "0 1/2" with it; a plain zero gives "0" either way.
std::string fractionText(const Fraction& f, bool wholeIfZero)
{
    std::string s;
    if (f.whole != 0.0 || f.numerator == 0 || wholeIfZero)
        s = fixed(f.whole, 0);
    if (f.numerator != 0) {
        if (!s.empty())
            s += ' ';
        s += std::to_string(f.numerator) + "/" + std::to_string(f.denominator);
    }
    return s;
}

std::string engineering(double v, int precision)
{
    const bool negative = v < 0.0;
    const double inchesTotal = std::fabs(v);
    double feet = std::floor(inchesTotal / 12.0);
    double inches = inchesTotal - feet * 12.0;
    const double step = std::pow(10.0, precision);
    // Rounded before the carry test: 11.99996 at precision 4 becomes 12 and prints as 1'-0.0000",
    // where testing the raw value would leave 0'-12.0000".
    inches = std::round(inches * step) / step;
    // Rounding up to a whole foot carries.
    if (inches >= 12.0) {
        feet += 1.0;
        inches = 0.0;
    }
    const std::string in = fixed(inches, precision);
    // Judged on the printed digits, so a tiny negative value that rounds away shows no minus sign.
    const bool zero = feet == 0.0 && in.find_first_not_of("0.") == std::string::npos;
    return std::string(negative && !zero ? "-" : "") + fixed(feet, 0) + "'-" + in + "\"";
}

std::string architectural(double v, int precision)
{
    const bool negative = v < 0.0;
    const double inchesTotal = std::fabs(v);
    double feet = std::floor(inchesTotal / 12.0);
    Fraction inches = toFraction(inchesTotal - feet * 12.0, precision);
    // The remainder is below 12, so rounding can reach 12 at most, and then with no fraction left.
    if (inches.whole >= 12.0) {
        feet += 1.0;
        inches.whole -= 12.0;
    }
    const bool zero = feet == 0.0 && inches.whole == 0.0 && inches.numerator == 0;
    return std::string(negative && !zero ? "-" : "") + fixed(feet, 0) + "'-" + fractionText(inches, true) + "\"";
}

std::string fractional(double v, int precision)
{
    const Fraction f = toFraction(std::fabs(v), precision);
    const bool zero = f.whole == 0.0 && f.numerator == 0;
    return std::string(v < 0.0 && !zero ? "-" : "") + fractionText(f, false);
}

}  // namespace

bool formatLinear(double value, int unit, int precision, std::wstring& text)
{
    if (!std::isfinite(value))
        return false;
    // Replaced before the range check, so the drawing's own settings are checked like typed ones.
    if (unit == -1)
        unit = linearUnits();
    if (precision == -1)
        precision = linearPrecision();
    if (unit < 1 || unit > 5 || precision < 0 || precision > 8)
        return false;
    switch (unit) {
    case 1: text = widen(scientific(value, precision)); break;
    case 2: text = widen(fixed(value, precision)); break;
    case 3: text = widen(engineering(value, precision)); break;
    case 4: text = widen(architectural(value, precision)); break;
    default: text = widen(fractional(value, precision)); break;
    }
    return true;
}

}  // namespace qvsim

int qvdbRToS(double value, int unit, int precision, wchar_t* text, std::size_t size)
{
    if (qvsim::faultHit(qvsim::Fault::RToS))
        return ResultError;
    std::wstring formatted;
    // The buffer is tested first, and a refused value or mode leaves it unwritten.
    if (!text || size == 0 || !qvsim::formatLinear(value, unit, precision, formatted))
        return ResultError;
    qvsim::copyToBuffer(formatted, text, size);
    return ResultNormal;
}
