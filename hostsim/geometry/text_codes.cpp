// Code point conversions and the %% codes of single-line text.
#include "hostsim/geometry/text_codes.h"

namespace qvsim {
namespace {

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

void appendCodePoints(std::wstring_view text, std::u32string& out)
{
    if constexpr (sizeof(wchar_t) == 4) {
        // One code point per character: the string grows once.
        const std::size_t at = out.size();
        out.resize(at + text.size());
        char32_t* to = out.data() + at;
        for (const wchar_t w : text)
            *to++ = checkedCodePoint(static_cast<char32_t>(w));
        return;
    }
    for (std::size_t i = 0; i < text.size();)
        out.push_back(takeCodePoint(text, i));
}

namespace {

// The %% codes of `out` decoded where they lie: a code is never shorter than what it
// stands for, so the written part never overtakes the part still to read, and nothing
// is allocated. The stretches that %%u and %%o draw lines under and over go to `lines`
// when it is given.
void decodeInPlace(std::u32string& out, std::vector<DrawnLineSpan>* lines)
{
    std::size_t w = 0;
    std::size_t lineStart[2] = {0, 0};
    bool on[2] = {false, false};
    const auto toggle = [&](int which) {
        if (!lines)
            return;
        if (on[which] && w > lineStart[which])
            lines->push_back({lineStart[which], w, which == 0 ? kTextUnderline : kTextOverline});
        on[which] = !on[which];
        lineStart[which] = w;
    };
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] != U'%' || i + 2 >= out.size() || out[i + 1] != U'%') {
            out[w++] = out[i++];
            continue;
        }
        const char32_t code = out[i + 2];
        switch (code) {
        case U'd': case U'D': out[w++] = U'\u00B0'; i += 3; continue;
        case U'p': case U'P': out[w++] = U'\u00B1'; i += 3; continue;
        case U'c': case U'C': out[w++] = U'\u2300'; i += 3; continue;
        case U'%': out[w++] = U'%'; i += 3; continue;
        case U'u': case U'U': toggle(0); i += 3; continue;
        case U'o': case U'O': toggle(1); i += 3; continue;
        default: break;
        }
        if (i + 4 < out.size() && isDigit(out[i + 2]) && isDigit(out[i + 3]) && isDigit(out[i + 4])) {
            const char32_t value = (out[i + 2] - U'0') * 100 + (out[i + 3] - U'0') * 10 + (out[i + 4] - U'0');
            out[w++] = value;
            i += 5;
            continue;
        }
        out[w++] = out[i++];
    }
    out.resize(w);
    for (int which : {0, 1})
        if (on[which])
            toggle(which);
}

}  // namespace

void decodeDrawnChars(std::wstring_view text, std::u32string& out)
{
    out.clear();
    appendCodePoints(text, out);
    if (out.find(U"%%") != std::u32string::npos)
        decodeInPlace(out, nullptr);
}

void decodeDrawnChars(std::wstring_view text, std::u32string& out, std::vector<DrawnLineSpan>& lines)
{
    lines.clear();
    out.clear();
    appendCodePoints(text, out);
    if (out.find(U"%%") != std::u32string::npos)
        decodeInPlace(out, &lines);
}

}  // namespace qvsim
