// The project's one UTF-8 codec: round trips, and what malformed input becomes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/win32/utf8.h"

namespace {

// Checks the strict and the lenient functions side by side: on well-formed text they must agree,
// and on malformed bytes the strict one refuses while the lenient one substitutes U+FFFD.
TEST(Utf8, RoundTripsAndReplacesMalformedInput)
{
    // One character for each UTF-8 length from one to four bytes; U+00E9, for example, becomes C3
    // A9.
    const std::wstring text = L"a\u00E9\u2300\U0001F600";
    std::string bytes;
    ASSERT_TRUE(qvwin::encodeUtf8(text, bytes));
    EXPECT_EQ(bytes, "a\xC3\xA9\xE2\x8C\x80\xF0\x9F\x98\x80");
    std::wstring back;
    ASSERT_TRUE(qvwin::decodeUtf8(bytes, back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(qvwin::encodeUtf8Lenient(text), bytes);

    // Replacement goes byte by byte, not once per broken sequence: E2 82 gives two marks, and E2
    // 28 A1 gives a mark, the valid "(" and another mark.
    const struct {
        const char* what;
        std::string bytes;
        std::wstring wide;  // lenient reading
    } bad[] = {
        {"cut short", "\xC3", L"\uFFFD"},
        {"cut short at the end of a longer text", "ab\xE2\x82", L"ab\uFFFD\uFFFD"},
        {"overlong", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"not a lead byte", "a\xFF" "b", L"a\uFFFDb"},
        {"bad continuation", "\xE2\x28\xA1", L"\uFFFD(\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lead byte past F4", "\xF5\x80\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(qvwin::decodeUtf8Lenient(c.bytes), c.wide) << c.what;
        std::wstring strict;
        EXPECT_FALSE(qvwin::decodeUtf8(c.bytes, strict)) << c.what;
    }
}

TEST(Utf8, LoneSurrogatesAreRefusedOrReplacedWhenWritten)
{
    const std::wstring lone(1, static_cast<wchar_t>(0xDC00));
    std::string out;
    EXPECT_FALSE(qvwin::encodeUtf8(lone, out));
    // The surrogate becomes EF BF BD, the UTF-8 form of U+FFFD, with its neighbours kept. The
    // literal is split so that b is not read as a hex digit.
    EXPECT_EQ(qvwin::encodeUtf8Lenient(L"a" + lone + L"b"), "a\xEF\xBF\xBD" "b");
}

// Whatever bytes come in, the lenient reading writes back as UTF-8 that reads strictly
// to the same text: nothing malformed leaves the codec.
TEST(Utf8, AnyBytesReadLenientlyWriteBackAsValidUtf8)
{
    // A fixed seed makes each run try the same inputs, so a failure can be repeated.
    std::mt19937 random(20261224);
    for (int run = 0; run < 2000; ++run) {
        std::string bytes(random() % 24, '\0');
        // A quarter of the bytes are forced into 0x80..0xFF, which makes broken and partial
        // sequences more frequent than evenly spread bytes would.
        for (char& b : bytes)
            b = static_cast<char>(random() % 4 == 0 ? 0x80 | (random() % 0x80) : random() % 256);
        const std::wstring text = qvwin::decodeUtf8Lenient(bytes);
        std::string written;
        ASSERT_TRUE(qvwin::encodeUtf8(text, written));
        std::wstring reread;
        ASSERT_TRUE(qvwin::decodeUtf8(written, reread));
        EXPECT_EQ(reread, text);
    }
}

}  // namespace
