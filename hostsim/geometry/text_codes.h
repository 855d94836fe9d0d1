// Characters of text: wide strings to code points and back, UTF-8, and the %% codes
// single-line text uses for special characters.
//
// Error contract: never fails; malformed input (a lone surrogate, bad UTF-8, a code
// point beyond U+10FFFF) becomes U+FFFD.
#pragma once

#include "platform/win32/utf8.h"

#include <string>
#include <string_view>

namespace qvsim {

constexpr char32_t kReplacementChar = 0xFFFD;

// The code points of a wide string (UTF-16 where wchar_t has 16 bits, else UTF-32),
// appended to `out`.
void appendCodePoints(std::wstring_view text, std::u32string& out);

// The characters single-line text draws, into `out` (cleared first): %%d degree sign,
// %%p plus-minus, %%c diameter sign, %%% a percent sign, %%nnn the character with the
// three-digit decimal code nnn; %%u and %%o (underline, overline toggles) draw nothing.
// Any other "%%" is drawn as written.
void decodeDrawnChars(std::wstring_view text, std::u32string& out);

// One code point appended as wide characters (a surrogate pair where wchar_t is 16 bits).
using qvwin::appendWide;

}  // namespace qvsim
