// Strict, locale-independent readers for typed numbers, distances and points.
#include "hostsim/cmdline/parse_input.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace qvsim {

namespace {

// Reads typed numbers, distances and points in two steps: the shape of the text is checked
// character by character, then from_chars converts it, so neither the locale nor looser number
// forms play a part. Distances build on this in layers, from number to fraction to mixed number to
// feet and inches. parseDistance takes the sign off first, which leaves a later "-" free to act as
// a separator. The public readers write their output as the last step before answering true.
bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

std::wstring_view trim(std::wstring_view s)
{
    while (!s.empty() && (s.front() == L' ' || s.front() == L'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t'))
        s.remove_suffix(1);
    return s;
}

// True when the text is exactly [+-]digits[.digits][e[+-]digits] with a digit somewhere
// in the mantissa; `allowSign` false refuses a sign.
bool isPlainNumber(std::wstring_view s, bool allowSign)
{
    std::size_t i = 0;
    if (allowSign && i < s.size() && (s[i] == L'+' || s[i] == L'-'))
        ++i;
    bool digits = false;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        digits = true;
    }
    if (i < s.size() && s[i] == L'.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            digits = true;
        }
    }
    // Refuses ".", "+" and "e5", while "5." and ".5" pass, as digits on one side of the point are
    // enough.
    if (!digits)
        return false;
    if (i < s.size() && (s[i] == L'e' || s[i] == L'E')) {
        ++i;
        if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
            ++i;
        bool exponent = false;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            exponent = true;
        }
        if (!exponent)
            return false;
    }
    // All of the text must be used up, so "2x" and "1.2.3" fail here.
    return i == s.size();
}

bool convert(std::wstring_view s, double& value)
{
    std::string narrow;
    narrow.reserve(s.size());
    for (wchar_t c : s)
        narrow += static_cast<char>(c);  // only ASCII reaches here
    // from_chars takes a leading minus but not a plus, which isPlainNumber may have let through.
    if (!narrow.empty() && narrow.front() == '+')
        narrow.erase(0, 1);
    double v = 0.0;
    const auto r = std::from_chars(narrow.data(), narrow.data() + narrow.size(), v);
    // A value outside the double range, such as "1e999", has the right shape but comes back with
    // an error code and is refused.
    if (r.ec != std::errc() || r.ptr != narrow.data() + narrow.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool unsignedNumber(std::wstring_view s, double& v) { return isPlainNumber(s, false) && convert(s, v); }

// "3/4" without a sign.
bool fraction(std::wstring_view s, double& v)
{
    const auto slash = s.find(L'/');
    if (slash == std::wstring_view::npos)
        return false;
    double num = 0.0, den = 0.0;
    // Neither side may carry a sign, and "3/0" is refused before the division.
    if (!unsignedNumber(s.substr(0, slash), num) || !unsignedNumber(s.substr(slash + 1), den) || den == 0.0)
        return false;
    v = num / den;
    // Two finite numbers can still overflow: 1e300/1e-300 is infinite.
    return std::isfinite(v);
}

// A number, a fraction, or a mixed number "1-3/4" / "1 3/4", without a sign.
bool unsignedQuantity(std::wstring_view s, double& v)
{
    s = trim(s);
    // Tried before any split, so the "-" in "1e-3" is read as part of the exponent and not as a
    // separator.
    if (unsignedNumber(s, v) || fraction(s, v))
        return true;
    // In "1-3/4" the cut is at 1 and the slash at 3, giving 1 + 0.75 = 1.75. A slash before the
    // cut, as in "3/4-1", is refused.
    const auto cut = s.find_first_of(L"- ");
    if (cut == std::wstring_view::npos || s.find(L'/') == std::wstring_view::npos || s.find(L'/') < cut)
        return false;
    double whole = 0.0, part = 0.0;
    // Trimming the second part lets more than one blank stand before the fraction.
    if (!unsignedNumber(s.substr(0, cut), whole) || !fraction(trim(s.substr(cut + 1)), part))
        return false;
    v = whole + part;
    return std::isfinite(v);
}

}  // namespace

bool parseNumber(std::wstring_view text, double& value)
{
    text = trim(text);
    return isPlainNumber(text, true) && convert(text, value);
}

bool parseDistance(std::wstring_view text, double& value)
{
    text = trim(text);
    if (text.empty())
        return false;
    double sign = 1.0;
    if (text.front() == L'-' || text.front() == L'+') {
        // The sign covers the whole distance: "-2'6" is -(24 + 6) = -30, not -24 + 6.
        sign = text.front() == L'-' ? -1.0 : 1.0;
        text.remove_prefix(1);
    }
    double v = 0.0;
    const auto feetMark = text.find(L'\'');
    if (feetMark != std::wstring_view::npos) {
        double feet = 0.0, inches = 0.0;
        if (!unsignedNumber(trim(text.substr(0, feetMark)), feet))
            return false;
        // For 2'-6.5" the rest is -6.5"; dropping the dash and the inch mark leaves 6.5, so the
        // result is 2 * 12 + 6.5 = 30.5.
        std::wstring_view rest = trim(text.substr(feetMark + 1));
        if (!rest.empty() && rest.front() == L'-')
            rest = trim(rest.substr(1));
        if (!rest.empty() && rest.back() == L'"')
            rest = trim(rest.substr(0, rest.size() - 1));
        // Nothing after the feet mark is allowed and leaves inches at 0, so "2'" gives 24.
        if (!rest.empty() && !unsignedQuantity(rest, inches))
            return false;
        v = feet * 12.0 + inches;
    } else {
        std::wstring_view body = text;
        if (!body.empty() && body.back() == L'"')
            body.remove_suffix(1);
        if (!unsignedQuantity(body, v))
            return false;
    }
    // Both parts were finite, but turning feet into inches can overflow.
    if (!std::isfinite(v))
        return false;
    value = sign * v;
    return true;
}

bool parsePoint(std::wstring_view text, QvGePoint3d& ucsPoint)
{
    std::vector<double> parts;
    text = trim(text);
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(L',', start);
        const std::wstring_view item = text.substr(start, comma == std::wstring_view::npos ? std::wstring_view::npos : comma - start);
        double v = 0.0;
        // An empty item is not a number, so "1,,2" and "1,2," fail. Blanks around an item are
        // trimmed, so "1, 2" is read.
        if (!parseNumber(item, v))
            return false;
        parts.push_back(v);
        if (comma == std::wstring_view::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    ucsPoint = QvGePoint3d(parts[0], parts[1], parts.size() == 3 ? parts[2] : 0.0);
    return true;
}

}  // namespace qvsim
