// Characters of text: wide strings to code points and back, UTF-8, and the %% codes
// single-line text uses for special characters.
//
// Error contract: never fails; malformed input (a lone surrogate, bad UTF-8, a code
// point beyond U+10FFFF) becomes U+FFFD.
#pragma once

#include "platform/win32/utf8.h"

#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

constexpr char32_t kReplacementChar = 0xFFFD;

// A code point as the readers below keep it: beyond U+10FFFF or a surrogate, U+FFFD.
inline char32_t checkedCodePoint(char32_t c)
{
    return (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? kReplacementChar : c;
}

// The code point that starts at text[i] (i < text.size()), with i moved past it: a
// surrogate pair where wchar_t has 16 bits. For readers that look at each character as
// they convert it; appendCodePoints gives the same code points.
inline char32_t takeCodePoint(std::wstring_view text, std::size_t& i)
{
    const char32_t c = static_cast<char32_t>(text[i++]);
    if constexpr (sizeof(wchar_t) == 2) {
        if (c >= 0xD800 && c <= 0xDBFF && i < text.size()) {
            const char32_t lo = static_cast<char32_t>(text[i]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                ++i;
                return 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            }
        }
    }
    return checkedCodePoint(c);
}

// The code points of a wide string (UTF-16 where wchar_t has 16 bits, else UTF-32),
// appended to `out`.
void appendCodePoints(std::wstring_view text, std::u32string& out);

// The characters single-line text draws, into `out` (cleared first): %%d degree sign,
// %%p plus-minus, %%c diameter sign, %%% a percent sign, %%nnn the character with the
// three-digit decimal code nnn; %%u and %%o turn an underline and an overline on and
// off (no character of their own). Any other "%%" is drawn as written.
void decodeDrawnChars(std::wstring_view text, std::u32string& out);

// A stretch of the characters decodeDrawnChars gives, [first, end), drawn with a line:
// kTextUnderline for %%u, kTextOverline for %%o. A line left on runs to the text's end.
inline constexpr unsigned kTextUnderline = 1, kTextOverline = 2;
struct DrawnLineSpan {
    std::size_t first = 0, end = 0;
    unsigned line = 0;
};
// The characters, as decodeDrawnChars gives them, and the stretches drawn with lines
// (cleared first), in the order their lines end.
void decodeDrawnChars(std::wstring_view text, std::u32string& out, std::vector<DrawnLineSpan>& lines);

// One code point appended as wide characters (a surrogate pair where wchar_t is 16 bits).
using qvwin::appendWide;

}  // namespace qvsim
