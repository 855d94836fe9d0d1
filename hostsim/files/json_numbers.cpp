// JSON numbers from their text: integers as integers, the rest rounded correctly.
#include "hostsim/files/json_numbers.h"

#include <charconv>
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

}  // namespace

NumberRead readJsonNumber(std::string_view text, JsonNumber& out)
{
    if (text.empty())
        return NumberRead::Bad;
    const char* begin = text.data();
    const char* end = begin + text.size();
    out = JsonNumber{};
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
