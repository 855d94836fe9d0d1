// UTF-8 to and from wide strings (UTF-32 or UTF-16, as wide as wchar_t), done here rather
// than by the C library, whose conversions depend on the process's locale. The one codec
// of the project: the module's Windows layer and the host both use it. Header-only, so
// that each binary that uses it (a module keeps its own copy private) has it inline.
//
// Errors: the strict forms answer false on malformed input (overlong or truncated
// sequences, surrogates, code points past U+10FFFF) and leave `out` unspecified.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace qvwin {

inline void appendWide(std::wstring& out, char32_t cp);

namespace utf8_detail {

inline constexpr char32_t kReplacement = 0xFFFD;

inline bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Reads one code point at `pos`; answers false (pos unchanged) for a malformed sequence.
inline bool nextCodePoint(std::string_view s, std::size_t& pos, char32_t& cp)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    }
    std::size_t extra;
    char32_t min;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (pos + extra >= s.size())
        return false;  // truncated
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || isSurrogate(cp))
        return false;
    pos += extra + 1;
    return true;
}

inline void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The code point at `i` (a surrogate pair read whole where wchar_t is 16 bits); `i` is
// left on its last unit.
inline char32_t codePointAt(std::wstring_view wide, std::size_t& i)
{
    char32_t cp = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(wide[i]));
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size()) {
            const char32_t low = static_cast<char16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
    }
    return cp;
}

}  // namespace utf8_detail

inline bool decodeUtf8(std::string_view utf8, std::wstring& out)
{
    out.clear();
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp;
        if (!utf8_detail::nextCodePoint(utf8, pos, cp))
            return false;
        appendWide(out, cp);
    }
    return true;
}

// Each byte that starts no valid sequence becomes one U+FFFD.
inline std::wstring decodeUtf8Lenient(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp;
        if (!utf8_detail::nextCodePoint(utf8, pos, cp)) {
            cp = utf8_detail::kReplacement;
            ++pos;  // one replacement per byte that starts no valid sequence
        }
        appendWide(out, cp);
    }
    return out;
}

inline bool encodeUtf8(std::wstring_view wide, std::string& out)
{
    out.clear();
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char32_t cp = utf8_detail::codePointAt(wide, i);
        if (cp > 0x10FFFF || utf8_detail::isSurrogate(cp))
            return false;
        utf8_detail::appendUtf8(out, cp);
    }
    return true;
}

// Lone surrogates and values past U+10FFFF become U+FFFD.
inline std::string encodeUtf8Lenient(std::wstring_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char32_t cp = utf8_detail::codePointAt(wide, i);
        const bool valid = cp <= 0x10FFFF && !utf8_detail::isSurrogate(cp);
        utf8_detail::appendUtf8(out, valid ? cp : utf8_detail::kReplacement);
    }
    return out;
}

// One code point appended as wide characters (a surrogate pair where wchar_t is 16 bits).
inline void appendWide(std::wstring& out, char32_t cp)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
            return;
        }
    }
    out.push_back(static_cast<wchar_t>(cp));
}

}  // namespace qvwin
