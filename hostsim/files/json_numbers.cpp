// JSON numbers from their text: integers as integers, the rest rounded correctly.
#include "hostsim/files/json_numbers.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace qvsim {

namespace {

// True when the number's first significant digit stands before the decimal point or
// the exponent lifts it there: too large rather than too small.
bool outOfRangeIsTooLarge(std::string_view text)
{
    std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    long digitsBeforePoint = 0;  // significant digits before the point
    long zerosAfterPoint = 0;    // zeros after the point before the first significant digit
    bool significant = false, afterPoint = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            afterPoint = true;
        } else if (text[i] != '0' || significant) {
            significant = true;
            if (!afterPoint)
                ++digitsBeforePoint;
        } else if (afterPoint) {
            ++zerosAfterPoint;
        }
    }
    long exponent = 0;
    if (i + 1 < text.size()) {
        std::from_chars(text.data() + i + 1 + (text[i + 1] == '+'), text.data() + text.size(), exponent);
        if (exponent == 0 && text.find_first_not_of("0+-", i + 1) != std::string_view::npos)
            exponent = text[i + 1] == '-' ? std::numeric_limits<long>::min() / 2 : std::numeric_limits<long>::max() / 2;
    }
    const long magnitude = digitsBeforePoint > 0 ? digitsBeforePoint : -zerosAfterPoint;
    return magnitude + exponent > 0;
}

// Most numbers of a drawing are short: integers, or decimals such as "12.5" and
// "0.2617993877991494". One pass reads their digits. An integer of up to 19 digits is
// exact; for a decimal whose digits without the point make an integer below 2^53 and
// whose point stands at most 22 places from the end, the integer and the power of ten
// are both exact doubles, and one division rounds correctly: what from_chars gives, at
// a fraction of its cost. False for anything else (exponents, longer digits).
bool readShortNumber(std::string_view text, JsonNumber& out)
{
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kLargestExact = std::uint64_t{1} << 53;
    constexpr int kMostDigits = 19;  // no overflow of 64 bits
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = *p == '-';
    p += negative;
    std::uint64_t digits = 0;
    int count = 0, afterPoint = -1;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (++count > kMostDigits)
                return false;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            afterPoint += afterPoint >= 0;
        } else if (c == '.' && afterPoint < 0) {
            afterPoint = 0;
        } else {
            return false;  // an exponent
        }
    }
    if (afterPoint < 0) {
        constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (digits > kLargest + (negative ? 1 : 0))
            return false;  // past 64 bits
        out.integer = negative ? static_cast<std::int64_t>(~digits + 1) : static_cast<std::int64_t>(digits);
        out.value = static_cast<double>(out.integer);
        out.isInteger = true;
        return true;
    }
    if (digits > kLargestExact || afterPoint > 22)
        return false;
    const double v = static_cast<double>(digits) / kPowersOfTen[afterPoint];
    out.value = negative ? -v : v;
    return true;
}

}  // namespace

NumberRead readJsonNumber(std::string_view text, JsonNumber& out)
{
    if (text.empty())
        return NumberRead::Bad;
    const char* begin = text.data();
    const char* end = begin + text.size();
    out = JsonNumber{};
    if (readShortNumber(text, out))
        return NumberRead::Ok;
    if (isIntegerText(text)) {
        std::int64_t i = 0;
        if (const auto [ptr, ec] = std::from_chars(begin, end, i); ec == std::errc() && ptr == end) {
            out.integer = i;
            out.value = static_cast<double>(i);
            out.isInteger = true;
            return NumberRead::Ok;
        }
        // Past 64 bits: read as a double below.
    }
    const auto [ptr, ec] = std::from_chars(begin, end, out.value);
    if (ec == std::errc::result_out_of_range) {
        if (outOfRangeIsTooLarge(text))
            return NumberRead::TooLarge;
        out.value = text[0] == '-' ? -0.0 : 0.0;
        return NumberRead::Ok;
    }
    return ec == std::errc() && ptr == end ? NumberRead::Ok : NumberRead::Bad;
}

}  // namespace qvsim
