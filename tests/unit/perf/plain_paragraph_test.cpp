// The plain paragraph measure (read from the contents' characters, kept lines found by
// them) and the line measure (rows of characters below 128 kept per font and slant)
// answer what the parsed layout and a glyph-by-glyph measure answer, to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "hostsim/base/utf8.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/mtext_layout.h"
#include "hostsim/geometry/text_measure.h"

namespace {

std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

const qvsim::Font& fontNamed(const char* file) { return qvsim::findFont(qvsim::FontSpec{file, ""}); }

// The line measure as it was before the kept rows: every character's glyph looked up,
// its sheared extent asked of the font.
qvsim::TextLineBox glyphByGlyph(const qvsim::Font& font, std::u32string_view chars, const qvsim::TextLineStyle& style)
{
    qvsim::TextLineBox box;
    box.mirroredX = style.mirrorX;
    box.mirroredY = style.mirrorY;
    const auto usable = [](double v) { return std::isfinite(v) && v > 0.0; };
    if (!usable(style.height) || !usable(style.widthFactor) || chars.empty())
        return box;
    const double most = 85.0 * std::numbers::pi / 180.0;
    const double oblique = std::isfinite(style.oblique) ? std::clamp(style.oblique, -most, most) : 0.0;
    const double k = style.height / font.capHeight();
    const double w = style.widthFactor;
    const double shear = (oblique == 0.0 ? oblique : std::tan(oblique)) / w;
    qvsim::Extent xs, ys;
    double pen = 0.0;
    const double tracking = usable(style.tracking) ? style.tracking : 1.0;
    for (char32_t c : chars) {
        const qvsim::GlyphMetrics& g = font.glyph(c);
        const double advance = tracking == 1.0 ? g.advance : g.advance * tracking;
        if (g.hasInk) {
            qvsim::Extent e;
            if (shear == 0.0) {
                e.include(g.xMin);
                e.include(g.xMax);
            } else {
                e = font.shearedXExtent(c, shear);
            }
            xs.include(pen + e.min);
            xs.include(pen + e.max);
            ys.include(g.yMin);
            ys.include(g.yMax);
        } else if (advance > 0.0) {
            xs.include(pen);
            xs.include(pen + advance);
            ys.include(0.0);
        }
        pen += advance;
    }
    box.advance = std::max(0.0, k * w * pen);
    if (!xs.empty) {
        // A mirror reflects the ends and swaps them.
        const double xFlip = style.mirrorX ? -1.0 : 1.0, yFlip = style.mirrorY ? -1.0 : 1.0;
        box.xMin = xFlip * (k * w * (style.mirrorX ? xs.max : xs.min));
        box.xMax = xFlip * (k * w * (style.mirrorX ? xs.min : xs.max));
        box.yMin = yFlip * (k * (style.mirrorY ? ys.max : ys.min));
        box.yMax = yFlip * (k * (style.mirrorY ? ys.min : ys.max));
    }
    return box;
}

std::vector<std::uint64_t> figuresOf(const qvsim::TextLineBox& b)
{
    return {bitsOf(b.xMin), bitsOf(b.yMin), bitsOf(b.xMax), bitsOf(b.yMax), bitsOf(b.advance),
            std::uint64_t{b.mirroredX}, std::uint64_t{b.mirroredY}};
}

// Three fonts in turn, more than the kept rows hold, and each font in one slant after
// another, so that a measure meets rows another font or slant left, its own, or none;
// every style of the table, upright and slanted either way, spaced, tracked, mirrored
// and unusable.
TEST(PlainParagraph, ALineMeasuresAsGlyphByGlyph)
{
    const qvsim::Font* fonts[] = {&fontNamed("DejaVuSans.ttf"), &fontNamed("DejaVuSerif.ttf"),
                                  &fontNamed("DejaVuSansMono.ttf")};
    const std::u32string texts[] = {U"",      U" ",          U"   ",      U"Room",         U"1234567890",
                                    U"gjpq",  U"a b\tc",     U"\x7f\x01", U"\u00e9t\u00e9", U"\U0001F600x",
                                    U"W. -W", U"  lead trail  ", U"\u0416\u0438 and ASCII"};
    struct Style {
        const char* what;
        qvsim::TextLineStyle style;
    };
    const double d = std::numbers::pi / 180.0;
    qvsim::TextLineStyle tracked{2.5, 1.0, 0.0, false, false};
    tracked.tracking = 1.5;
    qvsim::TextLineStyle badTracking{2.5, 1.0, 0.0, false, false};
    badTracking.tracking = -1.0;
    const Style styles[] = {
        {"upright", {2.5, 1.0, 0.0, false, false}},
        {"slanted", {2.5, 0.8, 15.0 * d, false, false}},
        {"slanted back", {1e-3, 1.0, -0.2, false, false}},
        {"a negative zero slant", {2.5, 1.0, -0.0, false, false}},
        {"slanted past the limit", {2.5, 1.2, 89.0 * d, false, false}},
        {"tracked", tracked},
        {"tracking unusable", badTracking},
        {"backward, upside down", {2.5, 1.0, 0.1, true, true}},
        {"no height", {0.0, 1.0, 0.0, false, false}},
        {"width factor not a number", {2.5, std::nan(""), 0.0, false, false}},
    };
    const auto check = [](const qvsim::Font& f, const Style& s, const std::u32string& t) {
        EXPECT_EQ(figuresOf(qvsim::measureCodePoints(f, t, s.style)), figuresOf(glyphByGlyph(f, t, s.style)))
            << s.what << ", " << f.file() << ", text of " << t.size() << " starting "
            << (t.empty() ? 0u : static_cast<unsigned>(t[0]));
    };
    for (const Style& s : styles)
        for (const std::u32string& t : texts)
            for (const qvsim::Font* f : fonts)
                check(*f, s, t);
    for (const qvsim::Font* f : fonts)
        for (const std::u32string& t : texts)
            for (const Style& s : styles)
                check(*f, s, t);
}

struct Size {
    std::uint64_t width, height;
    bool operator==(const Size&) const = default;
};

Size measured(const std::wstring& c, double width)
{
    const qvsim::MTextSize s = qvsim::measureMText(fontNamed("DejaVuSans.ttf"), c, 2.5, width, 1.0, 0.9, 0.1);
    return {bitsOf(s.actualWidth), bitsOf(s.actualHeight)};
}

// The parsed layout does not read plain contents on their own: it is the answer before.
Size parsed(const std::wstring& c, double width)
{
    const qvsim::MTextLayout l = qvsim::layoutMText(fontNamed("DejaVuSans.ttf"), c, 2.5, width, 1.0, 0.9, 0.1);
    return {bitsOf(l.actualWidth), bitsOf(l.actualHeight)};
}

// Plain paragraphs read one by one: contents whose code shows only after plain
// paragraphs were laid out (and found kept), breaks of each kind and at the ends,
// paragraphs longer than the kept lines or the room on the stack, characters the reader
// turns into the replacement character, each measured three times in a row, at a width
// that wraps and at none.
TEST(PlainParagraph, PlainContentsMeasureAsTheParsedLayout)
{
    const std::wstring plain = L"Area 30 m2\\PLevel 5";
    std::wstring longWords;
    for (int i = 0; i < 12; ++i)
        longWords += L"averyveryverylongword" + std::to_wstring(i) + L" ";
    const std::vector<std::wstring> contents = {
        plain,
        plain + L"\\P{\\H2x;big}",
        plain + L"\\Pa tab\there",
        plain + L"\\Pa return\rhere",
        plain + L"\\Pends with a backslash\\",
        plain + L"\\Pan unknown \\z code",
        plain + L"\\P\\H0.5;small",
        L"{" + plain,
        plain + L"\\N" + plain + L"\n" + plain,
        L"\\P\\P" + plain + L"\\P",
        L"\n",
        L"Room 12345678901234567890123456789",           // 33 characters: not kept
        std::wstring(64, L'x'),                           // just fits the stack
        std::wstring(65, L'x') + L" " + std::wstring(3, L'y'),  // does not
        longWords,
        L"   spaces   around   ",
        std::wstring(L"bad ") + wchar_t(0xD800) + L" and " + wchar_t(0xDFFF),
        L"wide \U0001F600 and \u0416\u0438\u00a0joined",
    };
    for (double width : {0.0, 16.0, 3.0})
        for (const std::wstring& c : contents) {
            const Size want = parsed(c, width);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(measured(c, width), want) << qvsim::toUtf8(c) << " at width " << width << ", time " << i;
        }
}

}  // namespace
