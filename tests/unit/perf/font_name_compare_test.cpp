// The font found last is answered inline only for names equal byte for byte, whatever
// their length (the words compared from each end, the empty folder, the longer ones),
// and never once the fonts are let go.
#include <gtest/gtest.h>

#include <string>

#include "hostsim/geometry/font_registry.h"
#include "hostsim/geometry/fonts.h"

namespace {

TEST(FontNameCompare, NamesOfEveryLengthAreEqualOnlyByteForByte)
{
    const std::string source = "DejaVuSansCondensed-Bold.ttf/and/a/long/folder";
    for (std::size_t n = 0; n <= source.size(); ++n) {
        const std::string name = source.substr(0, n);
        EXPECT_TRUE(qvsim::detail::sameNameBytes(name, std::string(name))) << n;
        EXPECT_EQ(qvsim::detail::sameNameBytes(name, source.substr(0, n + 1)), n == source.size()) << n;
        if (n > 0) {
            EXPECT_FALSE(qvsim::detail::sameNameBytes(name, source.substr(0, n - 1))) << n;
        }
        for (std::size_t i = 0; i < n; ++i) {
            std::string other = name;
            other[i] = static_cast<char>(other[i] ^ 0x20);
            EXPECT_FALSE(qvsim::detail::sameNameBytes(name, other)) << n << " bytes, byte " << i;
            other[i] = '\0';
            EXPECT_FALSE(qvsim::detail::sameNameBytes(name, other)) << n << " bytes, byte " << i << " zero";
        }
    }
}

TEST(FontNameCompare, TheLastFontIsAnsweredForItsOwnNamesOnly)
{
    qvsim::resetFontCache();
    EXPECT_EQ(qvsim::lastFontFound("DejaVuSans.ttf", ""), nullptr);
    const qvsim::Font& sans = qvsim::findFont("DejaVuSans.ttf", "");
    EXPECT_EQ(qvsim::lastFontFound("DejaVuSans.ttf", ""), &sans);
    EXPECT_EQ(qvsim::lastFontFound("DejaVuSans.ttF", ""), nullptr);
    EXPECT_EQ(qvsim::lastFontFound("DejaVuSans.ttf", "/"), nullptr);
    EXPECT_EQ(qvsim::lastFontFound("DejaVuSans", ""), nullptr);
    const qvsim::Font& mono = qvsim::findFont("DejaVuSansMono.ttf", "/tmp/no such folder for fonts");
    EXPECT_EQ(qvsim::lastFontFound("DejaVuSans.ttf", ""), nullptr);
    EXPECT_EQ(qvsim::lastFontFound("DejaVuSansMono.ttf", "/tmp/no such folder for fonts"), &mono);
    EXPECT_EQ(qvsim::lastFontFound("DejaVuSansMono.ttf", "/tmp/no such folder for fontz"), nullptr);
    // Found again by the registry's own look-up: the same font, made the last again.
    EXPECT_EQ(&qvsim::findFont(qvsim::FontSpec{"DejaVuSans.ttf", ""}), &sans);
    EXPECT_EQ(qvsim::lastFontFound("DejaVuSans.ttf", ""), &sans);
    const std::uint64_t generation = qvsim::fontCacheGeneration();
    qvsim::resetFontCache();
    EXPECT_EQ(qvsim::lastFontFound("DejaVuSans.ttf", ""), nullptr);
    EXPECT_EQ(qvsim::fontGenerationNow(), generation + 1);
    EXPECT_EQ(qvsim::fontGenerationNow(), qvsim::fontCacheGeneration());
}

}  // namespace
