// A word of characters below 128 measured from the kept glyph rows, and plain paragraphs
// whose words are measured so, answer what the glyph-by-glyph measure and the parsed
// layout answer, to the bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "hostsim/base/utf8.h"
#include "hostsim/geometry/ascii_rows.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/mtext_layout.h"
#include "hostsim/geometry/text_measure.h"

namespace {

std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

const qvsim::Font& fontNamed(const char* file) { return qvsim::findFont(qvsim::FontSpec{file, ""}); }

std::vector<std::uint64_t> figuresOf(const qvsim::TextLineBox& b)
{
    return {bitsOf(b.xMin), bitsOf(b.yMin), bitsOf(b.xMax), bitsOf(b.yMax), bitsOf(b.advance),
            std::uint64_t{b.mirroredX}, std::uint64_t{b.mirroredY}};
}

// The word at the start of `text` (up to its first space) as measureCodePoints measures
// it, or nothing where a character of it is 128 or above.
struct Expected {
    std::size_t length = 0;
    std::vector<std::uint64_t> figures;
};
Expected measuredAlone(const qvsim::Font& font, const std::u32string& text, const qvsim::TextLineStyle& style)
{
    const std::u32string word = text.substr(0, text.find(U' '));
    for (char32_t c : word)
        if (c >= 128)
            return {};
    return {word.size(), figuresOf(qvsim::measureCodePoints(font, word, style))};
}

template <class Char>
Expected measuredFromRows(const qvsim::Font& font, const std::basic_string<Char>& text,
                          const qvsim::TextLineStyle& style)
{
    const qvsim::MeasuringStyle m(font, style);
    qvsim::TextLineBox box;
    const std::size_t length =
        qvsim::measureAsciiWord(m, qvsim::asciiRowsOf(font, m.shear), text.data(), text.size(), box);
    return length == 0 ? Expected{} : Expected{length, figuresOf(box)};
}

// Three fonts in turn, more than the kept rows hold, in each style one after another, so
// that a word meets rows another font or slant left, its own, or rows worked out anew;
// words of every kind of character below 128 (blanks, controls, DEL, ink below the
// baseline), cut at a space, and words the rows do not measure.
TEST(AsciiWordMeasure, AWordMeasuresAsGlyphByGlyph)
{
    const qvsim::Font* fonts[] = {&fontNamed("DejaVuSans.ttf"), &fontNamed("DejaVuSerif.ttf"),
                                  &fontNamed("DejaVuSansMono.ttf")};
    const std::u32string texts[] = {U"Room",   U"1234567890", U"gjpq",       U"W.-W",  U"a b",     U"\x7f\x01",
                                    U"\t\n\r", U"x",          U"{\\}~",      U"|_|",   U"Room 12", U"caf\u00e9",
                                    U"\u00e9", U"ab\U0001F600", U"  lead",    U"-0.5"};
    const double d = std::numbers::pi / 180.0;
    const qvsim::TextLineStyle styles[] = {
        {2.5, 1.0, 0.0, false, false},         {2.5, 0.8, 15.0 * d, false, false}, {1e-3, 1.0, -0.2, false, false},
        {2.5, 1.0, -0.0, false, false},        {2.5, 1.2, 89.0 * d, false, false}, {2.5, 1.0, 0.1, true, true},
        {2.5, 1.0, 0.0, true, false},          {2.5, 1.0, 0.0, false, true},       {2.5, 1e-300, 0.3, false, false},
        {1e300, 1e300, 0.0, false, false},
    };
    for (int round = 0; round < 2; ++round)
        for (const qvsim::TextLineStyle& s : styles)
            for (const qvsim::Font* f : fonts)
                for (const std::u32string& t : texts) {
                    const Expected want = measuredAlone(*f, t, s);
                    const Expected got32 = measuredFromRows(*f, t, s);
                    std::wstring wide;
                    for (char32_t c : t)
                        wide.push_back(static_cast<wchar_t>(c));
                    const Expected gotWide = measuredFromRows(*f, wide, s);
                    const std::string what = f->file() + ", height " + std::to_string(s.height) + ", oblique " +
                                             std::to_string(s.oblique) + ", text starting " +
                                             std::to_string(t.empty() ? 0u : static_cast<unsigned>(t[0]));
                    // The rows may decline a word (a character of 128 or above, a row that
                    // is not finite); what they measure is the glyph-by-glyph box.
                    if (got32.length != 0) {
                        EXPECT_EQ(got32.figures, want.figures) << what;
                    }
                    EXPECT_EQ(got32.length, want.length) << what << (want.length == 0 ? "" : " (or declined)");
                    EXPECT_EQ(gotWide.length, got32.length) << what;
                    EXPECT_EQ(gotWide.figures, got32.figures) << what;
                }
}

struct Size {
    std::uint64_t width, height;
    bool operator==(const Size&) const = default;
};

// Plain paragraphs in three fonts and formats in turn (more than a layout keeps the style
// of), each measured three times (kept lines after the second), against the parsed
// layout, which reads no plain contents on its own.
TEST(AsciiWordMeasure, PlainParagraphsMeasureAsTheParsedLayout)
{
    struct Setting {
        const qvsim::Font* font;
        double height, width, widthFactor, oblique;
    };
    const Setting settings[] = {
        {&fontNamed("DejaVuSans.ttf"), 2.5, 0.0, 1.0, 0.0},
        {&fontNamed("DejaVuSans.ttf"), 2.5, 16.0, 0.8, 15.0 * std::numbers::pi / 180.0},
        {&fontNamed("DejaVuSerif.ttf"), std::nextafter(2.5, 3.0), 5.0, 1.0, -0.0},
    };
    const std::vector<std::wstring> contents = {
        L"Room 4711\\PArea 30 m2\\PLevel 7",
        L"  two  blanks  and  trailing   ",
        L"controls \x01\x7f and\x1f marks",
        L"caf\u00e9 and ASCII\\Pno\u00e9l \U0001F600 x",
        L"gjpq ypsilon\\P\\PW W W W W W W W W W W W W W",
        L"a\nb\\Nc",
        L" ",
        L"x",
    };
    for (int round = 0; round < 3; ++round)
        for (const std::wstring& c : contents)
            for (const Setting& s : settings) {
                const qvsim::MTextLayout l =
                    qvsim::layoutMText(*s.font, c, s.height, s.width, 1.0, s.widthFactor, s.oblique);
                const qvsim::MTextSize m =
                    qvsim::measureMText(*s.font, c, s.height, s.width, 1.0, s.widthFactor, s.oblique);
                EXPECT_EQ((Size{bitsOf(m.actualWidth), bitsOf(m.actualHeight)}),
                          (Size{bitsOf(l.actualWidth), bitsOf(l.actualHeight)}))
                    << qvsim::toUtf8(c) << " in " << s.font->file() << " at width " << s.width << ", round " << round;
            }
}

// Paragraphs whose lines are found at their place in the contents, as they are read:
// contents that begin as the ones found there do but go on (a longer word, a code or a
// break of another kind after them, an end in the middle of a break), or differ in one
// character, in between the ones found there, each answer as the parsed layout does.
TEST(AsciiWordMeasure, ParagraphsFoundAtTheirPlaceAnswerAsTheParsedLayout)
{
    const qvsim::Font& font = fontNamed("DejaVuSans.ttf");
    const std::wstring found = L"Level 1\\PArea 30 m2";
    const std::vector<std::wstring> others = {
        L"Level 12\\PArea 30 m2",  L"Level 1\\PArea 30 m2 and more", L"Level 1\\zArea 30 m2",
        L"Level 1{\\H2x;big}",     L"Level 1\nArea 30 m2\\NLevel 1", L"Level 1",
        L"Level 1\\",              L"Level 1\\P",                    L"Level 2\\PArea 30 m3",
        L"Levxl 1\\PArea 30 m2",   L"Area 30 m2\\PLevel 1",          L"Level 1 \\PArea 30 m2",
        L"Level 1\\PArea 30 m",    L"Level 1\\PArea 30 m2\\PArea 30 m2",
    };
    for (double width : {0.0, 16.0, 4.0}) {
        const auto check = [&](const std::wstring& c) {
            const qvsim::MTextLayout l = qvsim::layoutMText(font, c, 2.5, width, 1.0, 1.0, 0.0);
            for (int i = 0; i < 3; ++i) {
                const qvsim::MTextSize m = qvsim::measureMText(font, c, 2.5, width, 1.0, 1.0, 0.0);
                EXPECT_EQ((Size{bitsOf(m.actualWidth), bitsOf(m.actualHeight)}),
                          (Size{bitsOf(l.actualWidth), bitsOf(l.actualHeight)}))
                    << qvsim::toUtf8(c) << " at width " << width << ", time " << i;
            }
        };
        check(found);
        for (const std::wstring& c : others) {
            check(c);
            check(found);
        }
    }
}

}  // namespace
