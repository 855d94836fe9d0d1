// qvlayout-figures: every figure of the paragraph layout, and of the size alone, for a
// fixed corpus of contents, printed to the bit; two builds that print the same lay out
// the same. tools/compare-layouts.sh runs it against an earlier commit.
//
// Usage: qvlayout-figures [FONT_FILE]   (default DejaVuSans.ttf, found as a style's font)
// The corpus: contents drawn at random (a fixed seed) from words, blanks and every
// format code, and from words, blanks and breaks alone, each at several heights, widths,
// line spacings, width factors and slants.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hostsim/geometry/mtext_layout.h"

namespace {

void bits(double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    std::printf("%llx ", static_cast<unsigned long long>(u));
}

std::vector<std::wstring> corpus()
{
    const std::vector<std::wstring> tokens = {
        L"Room", L"Area", L"30", L"m2", L"Level", L"x", L"W", L"gjpq", L"\u00e9t\u00e9", L"\u0416\u0438", L" ", L"  ",
        L"\t", L"\\P", L"\\N", L"\n", L"\r", L"\\H2x;", L"\\H0.5;", L"\\H3;", L"\\W2;", L"\\W0.5x;", L"\\Q15;",
        L"\\Q-20;", L"\\T1.5;", L"\\T0.5;", L"\\A1;", L"\\A2;", L"\\A0;", L"\\fDejaVu Serif|b1|i0;",
        L"\\fDejaVu Sans|b0|i1;", L"\\FDejaVuSansMono.ttf;", L"\\f|b1;", L"\\S1/2;", L"\\S1#2;", L"\\S1^2;",
        L"\\Sab\\/c/d;", L"\\~", L"{", L"}", L"\\L", L"\\l", L"\\O", L"\\K", L"\\pxi-3,l3,t3,8;", L"\\pt4,8;",
        L"\\pxqc;", L"\\pxqr;", L"%%c", L"%%d", L"%%%", L"\\U+00B0", L"\\\\", L"\\{", L"\\z", L"\\C1;", L"\\H",
        L"\\", L"\\S1/", L"\u00a0", L"-", L".", L"Hello", L"world"};
    const std::vector<std::wstring> plainTokens = {
        L"Room", L"Area", L"30", L"m2", L"Level", L"x", L"W", L"gjpq", L"\u00e9t\u00e9", L"\u0416\u0438", L" ",
        L"  ", L"\\P", L"\\N", L"\n", L"\u00a0", L"-", L".", L"Hello", L"world", L"averyveryverylongword",
        L"\U0001F600", L"i", L"1234567890"};
    std::mt19937_64 rng(7);
    std::vector<std::wstring> out = {L"", L"Room 12\\PArea 30 m2\\PLevel 5", L"{\\H2x;BIG} x", L"\\P", L"{\\C1;}",
                                     L" ", L"a  b   "};
    auto draw = [&](const std::vector<std::wstring>& from, int count, unsigned most) {
        for (int i = 0; i < count; ++i) {
            std::wstring s;
            const auto n = static_cast<unsigned>(rng() % most);
            for (unsigned k = 0; k < n; ++k)
                s += from[rng() % from.size()];
            out.push_back(std::move(s));
        }
    };
    draw(tokens, 40000, 14);
    draw(plainTokens, 30000, 20);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace qvsim;
    std::setlocale(LC_ALL, "C.UTF-8");
    const Font& font = findFont(FontSpec{argc > 1 ? argv[1] : "DejaVuSans.ttf", ""});
    const double heights[] = {2.5, 1.0, 0.8, 1e-3};
    const double widths[] = {0.0, 16.0, 3.0, 7.5};
    const double spacings[] = {1.0, 1.5};
    const double widthFactors[] = {1.0, 0.8};
    const double slants[] = {0.0, 0.2, -0.0};
    std::size_t i = 0;
    for (const std::wstring& c : corpus()) {
        ++i;
        const double h = heights[i % 4], w = widths[(i / 4) % 4], sp = spacings[(i / 16) % 2],
                     wf = widthFactors[(i / 32) % 2], ob = slants[(i / 64) % 3];
        const MTextSize size = measureMText(font, c, h, w, sp, wf, ob);
        bits(size.actualWidth);
        bits(size.actualHeight);
        const MTextLayout l = layoutMText(font, c, h, w, sp, wf, ob);
        bits(l.actualWidth);
        bits(l.actualHeight);
        for (const MTextLine& line : l.lines) {
            std::printf("| %ls ", line.text.c_str());
            for (double v : {line.x, line.baselineY, line.width, line.leftEdge})
                bits(v);
            std::printf("%d ", line.align);
            for (const MTextRun& r : line.runs) {
                std::printf("[%ls ", r.text.c_str());
                for (double v : {r.x, r.baselineDy, r.height, r.widthFactor, r.oblique, r.tracking})
                    bits(v);
                std::printf("%u %d]", r.lines, r.font == &font ? 0 : r.font == nullptr ? -1 : 1);
            }
        }
        std::printf("\n");
    }
    return 0;
}
