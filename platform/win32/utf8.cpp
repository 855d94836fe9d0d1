// UTF-8 conversions, independent of the locale.
#include "platform/win32/utf8.h"

#include <cstdint>
#include <type_traits>

namespace qvwin {

namespace {

// Only decodeUtf8Lenient uses it; the strict conversions answer false instead.
constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Reads one code point at `pos`; answers false (pos unchanged) for a malformed sequence.
bool nextCodePoint(std::string_view s, std::size_t& pos, char32_t& cp)
{
    // Without the unsigned cast, a byte such as 0xE2 is negative where char is signed and would
    // pass the lead < 0x80 test as ASCII.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    }
    std::size_t extra;
    char32_t min;
    // The lead byte's high bits give the number of continuation bytes and its low bits start the
    // value. E2 82 AC: 0x2, then 0x82, then 0x20AC. `min` is the smallest value that needs this
    // length.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return false;
    }
    // pos + extra is the index of the sequence's last byte, so it must be below the size before
    // the loop reads it.
    if (pos + extra >= s.size())
        return false;  // truncated
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Overlong forms fall below `min`: C0 80 yields 0, less than 0x80.
    if (cp < min || cp > 0x10FFFF || isSurrogate(cp))
        return false;
    pos += extra + 1;
    return true;
}

void appendWide(std::wstring& out, char32_t cp)
{
    if constexpr (sizeof(wchar_t) == 2) {
        // U+1F600 leaves 0xF600 after the subtraction: the top ten bits give 0xD83D, the low ten
        // 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
            return;
        }
    }
    out.push_back(static_cast<wchar_t>(cp));
}

// Checks nothing itself: the caller must have ruled out surrogates and values past 0x10FFFF.
void appendUtf8(std::string& out, char32_t cp)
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

}  // namespace

bool decodeUtf8(std::string_view utf8, std::wstring& out)
{
    out.clear();
    // Enough for any input, as no sequence gives more wide units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp;
        if (!nextCodePoint(utf8, pos, cp))
            return false;
        appendWide(out, cp);
    }
    return true;
}

std::wstring decodeUtf8Lenient(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp;
        // A failed read leaves pos where it was, so the step below is what keeps the loop moving.
        // E2 82 41 gives two replacements, then 'A'.
        if (!nextCodePoint(utf8, pos, cp)) {
            cp = kReplacement;
            ++pos;  // one replacement per byte that starts no valid sequence
        }
        appendWide(out, cp);
    }
    return out;
}

bool encodeUtf8(std::wstring_view wide, std::string& out)
{
    out.clear();
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // Going through the unsigned type avoids sign extension; a negative 32-bit wchar_t becomes
        // a huge value that the range check refuses.
        char32_t cp = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(wide[i]));
        if constexpr (sizeof(wchar_t) == 2) {
            // Joins a pair, D83D DE00 giving 0x1F600. A high half without its low half stays as it
            // is and is refused below as a surrogate.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size()) {
                const char32_t low = static_cast<char16_t>(wide[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        if (cp > 0x10FFFF || isSurrogate(cp))
            return false;
        appendUtf8(out, cp);
    }
    return true;
}

}  // namespace qvwin
