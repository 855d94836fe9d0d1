// The bounded wide formatter: each conversion, arguments missing or of the wrong kind,
// cuts at the buffer's end, and surrogate pairs at a cut.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/wformat.h"
#include "platform/win32/wformat_units.h"

using qvwin::formatBounded;

namespace {

// Compares what formatBounded writes with the wanted text, mostly through tables of label, result
// and expectation. The helper format writes into a roomy local buffer and checks the returned
// length on each call, and expectAll reports every wrong row instead of stopping at the first. The
// cut tests call formatBounded directly with small sizes, and the surrogate test calls the core
// function below it, so that the UTF-16 rule can be tried whatever the width of wchar_t.
template <class... Args>
std::wstring format(const wchar_t* fmt, const Args&... args)
{
    wchar_t buffer[256];
    const int n = formatBounded(buffer, std::size(buffer), fmt, args...);
    EXPECT_EQ(static_cast<std::size_t>(n), std::wcslen(buffer)) << "answer is the length written";
    return buffer;
}

// The result is worked out while the table is being built, so all calls of a table have run before
// its first comparison.
struct Case {
    const char* label;
    std::wstring got;
    std::wstring want;
};

void expectAll(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.label;
}

}  // namespace

TEST(Format, Strings)
{
    const std::wstring owned = L"owned";
    const wchar_t array[8] = {L'a', L'r', L'r', L'a', L'y', L'!', L'!', L'!'};  // no terminator
    // A typed pointer, so the formatter receives a wide string that is null and not a bare nullptr
    // of another type.
    const wchar_t* nullText = nullptr;
    // Literals such as "\x9F" "e" are split because a hex escape takes in every hex digit that
    // follows, and e and b are hex digits.
    expectAll({
        {"wide %s", format(L"<%s>", L"abc"), L"<abc>"},
        {"std::wstring", format(L"<%s>", owned), L"<owned>"},
        {"wstring_view", format(L"<%s>", std::wstring_view(L"viewed", 4)), L"<view>"},
        {"array without terminator stops at its end", format(L"<%s>", array), L"<array!!!>"},
        {"null prints (null)", format(L"%s", nullText), L"(null)"},
        {"%ls and %ws are wide too", format(L"%ls %ws", L"l", L"w"), L"l w"},
        {"%hs is narrow UTF-8", format(L"%hs", "Gr\xC3\xB6\xC3\x9F" "e"), L"Größe"},
        {"%S is narrow", format(L"%S", std::string("narrow")), L"narrow"},
        {"malformed UTF-8 becomes U+FFFD", format(L"%hs", "a\xFF" "b"), L"a\uFFFDb"},
        {"width pads left", format(L"[%6s]", L"abc"), L"[   abc]"},
        {"- pads right", format(L"[%-6s]", L"abc"), L"[abc   ]"},
        {"precision cuts", format(L"[%.2s]", L"abc"), L"[ab]"},
        {"width and precision", format(L"[%5.1s]", L"abc"), L"[    a]"},
        {"an argument is not a format", format(L"%s", L"%d%s"), L"%d%s"},
        {"outside the basic plane", format(L"<%s>", L"\U0001F600"), L"<\U0001F600>"},
        {"%c", format(L"[%c]", L'x'), L"[x]"},
        {"%c with width", format(L"[%3c][%-3c]", L'x', L'y'), L"[  x][y  ]"},
        {"%%", format(L"100%%"), L"100%"},
        {"extra arguments are ignored", format(L"%s", L"a", L"b", 3), L"a"},
    });
}

TEST(Format, Integers)
{
    // Arguments bring their own type: %d prints the unsigned 4000000000 as it is, while %u and %x
    // show the bits at the argument's width, so -1 is ffff as a short and 4294967295 as an int.
    // Precision counts digits without the sign: -7 under %8.3d becomes -007 and then gets four
    // spaces in front.
    expectAll({
        {"%d", format(L"%d|%d", 42, -42), L"42|-42"},
        {"%i", format(L"%i", 7), L"7"},
        {"width", format(L"[%5d][%-5d]", 42, 42), L"[   42][42   ]"},
        {"zero pad after the sign", format(L"%05d", -42), L"-0042"},
        {"+ and space", format(L"%+d|% d|%+d", 5, 5, -5), L"+5| 5|-5"},
        {"precision is a digit count", format(L"%.3d|%8.3d", 7, -7), L"007|    -007"},
        {"precision turns 0 flag off", format(L"[%08.3d]", 7), L"[     007]"},
        {"precision 0 of zero prints nothing", format(L"[%.0d]", 0), L"[]"},
        {"unsigned value as itself", format(L"%d", 4000000000u), L"4000000000"},
        {"int64 extremes", format(L"%d %d", INT64_MIN, UINT64_MAX), L"-9223372036854775808 18446744073709551615"},
        {"small types", format(L"%d %d %d", static_cast<signed char>(-5), static_cast<unsigned char>(200),
                               static_cast<short>(-300)),
         L"-5 200 -300"},
        {"%u of a negative int is its bits", format(L"%u", -1), L"4294967295"},
        {"%u of a negative long long", format(L"%u", -1LL), L"18446744073709551615"},
        {"%x %X", format(L"%x %X", 255, 255), L"ff FF"},
        {"%x at the type's width", format(L"%x", static_cast<short>(-1)), L"ffff"},
        {"# prefix", format(L"%#x %#X %#x", 255, 255, 0), L"0xff 0XFF 0"},
        {"zero pad after the prefix", format(L"%#06x", 10), L"0x000a"},
        {"length modifiers are accepted", format(L"%ld %lld %I64d %hd %zu %lu", 1, 2, 3, 4, 5u, 6u), L"1 2 3 4 5 6"},
    });
}

TEST(Format, MissingOrMismatchedArgumentsAreWrittenLiterally)
{
    // A conversion that cannot be carried out is copied as written. A wrong kind still uses up its
    // argument, so "%s %s" with 5 and "b" gives "%s b"; an unknown conversion uses none, so after
    // %f the "x" is still there for %s.
    expectAll({
        {"no argument", format(L"%s"), L"%s"},
        {"second of two missing", format(L"%d and %s", 5), L"5 and %s"},
        {"the whole conversion", format(L"[%-5d]"), L"[%-5d]"},
        {"a number for %s", format(L"%s", 5), L"%s"},
        {"a string for %d", format(L"%d", L"x"), L"%d"},
        {"a mismatch uses up its argument", format(L"%s %s", 5, L"b"), L"%s b"},
        {"an integer for %c", format(L"%c", 65), L"%c"},
        {"a character for %d", format(L"%d", L'A'), L"%d"},
        {"a narrow string for %s", format(L"%s", "narrow"), L"%s"},
        {"a wide string for %hs", format(L"%hs", L"wide"), L"%hs"},
        {"unknown conversion uses no argument", format(L"%f %s", L"x"), L"%f x"},
        {"format ends in a conversion", format(L"abc %-5"), L"abc %-5"},
        {"lone percent at the end", format(L"50%"), L"50%"},
    });
}

// The buffer is never written past `size`; every cut is terminated.
TEST(Format, CutsAtTheBufferEnd)
{
    struct Cut {
        std::size_t size;
        const wchar_t* want;
    };
    // The size includes the terminator: size 4 leaves room for "abc", and all six letters need
    // size 7.
    const Cut cuts[] = {{1, L""}, {2, L"a"}, {4, L"abc"}, {6, L"abcde"}, {7, L"abcdef"}, {20, L"abcdef"}};
    // The same six letters come from the format itself, from an argument, and from both with the
    // seam in the middle; nullptr marks a source without an argument.
    const wchar_t* sources[][2] = {{L"abcdef", nullptr}, {L"%s", L"abcdef"}, {L"abc%s", L"def"}};
    for (const auto& source : sources)
        for (const Cut& cut : cuts) {
            wchar_t buffer[24];
            // Filled with a marker, so that any write at or beyond the given size shows up below.
            std::fill(std::begin(buffer), std::end(buffer), L'#');
            // Two separate calls, because a null passed along would count as an argument.
            const int n = source[1] ? formatBounded(buffer, cut.size, source[0], source[1])
                                    : formatBounded(buffer, cut.size, source[0]);
            const std::string label = "size " + std::to_string(cut.size);
            EXPECT_EQ(std::wstring(buffer), cut.want) << label;
            EXPECT_EQ(n, static_cast<int>(std::wcslen(cut.want))) << label;
            for (std::size_t i = cut.size; i < std::size(buffer); ++i)
                ASSERT_EQ(buffer[i], L'#') << label << ": wrote past the buffer at " << i;
        }

    // With size 0 there is no room even for a terminator, so the marker must survive.
    wchar_t untouched[2] = {L'#', L'#'};
    EXPECT_EQ(formatBounded(untouched, 0, L"abc"), 0);
    EXPECT_EQ(untouched[0], L'#') << "size 0 writes nothing";
    // A negative size is treated like 0 and not as a huge unsigned count.
    EXPECT_EQ(formatBounded(untouched, -5, L"abc"), 0);
    EXPECT_EQ(untouched[0], L'#') << "a negative size writes nothing";
    EXPECT_EQ(formatBounded(nullptr, 10, L"abc"), 0);

    wchar_t small[8];
    // The width is far beyond what an int holds. Padding alone fills the seven places, so the
    // digit 1 never appears.
    EXPECT_EQ(formatBounded(small, std::size(small), L"%999999999999d", 1), 7) << "huge widths saturate";
    EXPECT_EQ(std::wstring(small), L"       ");
    // Two brackets and five columns make seven characters, which with the terminator fill the
    // buffer exactly.
    EXPECT_EQ(formatBounded(small, std::size(small), L"[%5d]", 42), 7) << "cut inside a conversion";
    EXPECT_EQ(std::wstring(small), L"[   42]");
    // The full text would be three spaces and 42; the three places are used up by the padding.
    EXPECT_EQ(formatBounded(small, 4, L"%5d", 42), 3);
    EXPECT_EQ(std::wstring(small), L"   ");
}

// Where wchar_t is UTF-16 (simulated here through the core's cut rule) a cut never
// keeps the first half of a surrogate pair; where it is UTF-32 the pair is one character.
TEST(Format, SurrogatePairsAreNeverCutInHalf)
{
    using qvwin::detail::WideUnits;
    // The last two units before the terminator are the UTF-16 halves of U+1F600, stored one by one
    // so the array looks the same where wchar_t is wider.
    const wchar_t pair[] = {L'a', L'b', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), 0};
    const std::wstring whole(pair);
    struct PairCase {
        const char* label;
        std::size_t size;
        const wchar_t* format;
        int argument;  // 0 none, 1 the array (length known), 2 a pointer (read to its end)
        std::wstring want;
    };
    // Size 4 leaves three units, which would be a, b and the first half; the half is dropped and
    // "ab" remains. A precision of 3 cuts at the same place, while 4 lets the whole pair through.
    const PairCase cases[] = {
        {"text, pair at the cut", 4, pair, 0, L"ab"},
        {"text, exact fit", 5, pair, 0, whole},
        {"argument, pair at the cut", 4, L"%s", 1, L"ab"},
        {"argument, one before the pair", 3, L"%s", 1, L"ab"},
        {"precision at the pair", 10, L"[%.3s]", 1, L"[ab]"},
        {"precision past the pair", 10, L"[%.4s]", 1, L"[" + whole + L"]"},
        {"pointer, precision at the pair", 10, L"[%.3s]", 2, L"[ab]"},
        {"pointer, pair at the cut", 4, L"%s", 2, L"ab"},
    };
    for (const PairCase& c : cases) {
        wchar_t buffer[16];
        const wchar_t* pointer = pair;
        // The array brings its length along and the pointer is read up to its terminator; both
        // ways must cut alike.
        const qvwin::FormatArg arg = c.argument == 2 ? qvwin::toFormatArg(pointer) : qvwin::toFormatArg(pair);
        // Case 0 passes a count of 0, so the argument built above is ignored and the text comes
        // from the format.
        const int n = qvwin::detail::formatWideUnits(buffer, c.size, c.format, &arg, c.argument ? 1 : 0,
                                                     WideUnits::Utf16);
        EXPECT_EQ(std::wstring(buffer), c.want) << c.label;
        // Lengths are in units, so a kept pair counts as two.
        EXPECT_EQ(n, static_cast<int>(c.want.size())) << c.label;
    }

    wchar_t buffer[4];
    // With 4-byte wchar_t the character is one unit and fits as the third. Otherwise it needs two
    // units where only one is left, so it is dropped whole and the answer is 2.
    if constexpr (sizeof(wchar_t) == 4) {
        EXPECT_EQ(formatBounded(buffer, 4, L"ab%s", L"\U0001F600"), 3) << "one UTF-32 unit";
        EXPECT_EQ(std::wstring(buffer), L"ab\U0001F600");
    } else {
        EXPECT_EQ(formatBounded(buffer, 4, L"ab%s", L"\U0001F600"), 2) << "the platform's own cut rule";
        EXPECT_EQ(std::wstring(buffer), L"ab");
    }
}
