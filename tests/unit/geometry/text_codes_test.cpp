// Characters of text: %% codes of single-line text, UTF-8 and wide conversions.
#include <gtest/gtest.h>

#include <string>

#include "hostsim/geometry/text_codes.h"

namespace qvsim {
namespace {

TEST(PercentCodes, DecodeAsTheHostDrawsThem)
{
    const struct {
        const wchar_t* text;
        const char32_t* drawn;
    } cases[] = {
        {L"45%%d", U"45\u00B0"},
        {L"%%p0.5 %%C20", U"\u00B10.5 \u230020"},
        {L"%%uunder%%u %%oover", U"under over"},
        {L"100%%%", U"100%"},
        {L"%%065%%1", U"A%%1"},  // three digits make a code; fewer do not
        {L"50% off %%x", U"50% off %%x"},
        {L"%%", U"%%"},
        {L"", U""},
    };
    std::u32string out;
    for (const auto& c : cases) {
        decodeDrawnChars(c.text, out);
        EXPECT_EQ(out, std::u32string(c.drawn)) << c.text;
    }
}

}  // namespace
}  // namespace qvsim
