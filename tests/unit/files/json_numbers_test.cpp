// Numbers of drawing files read exactly as the standard library's correctly rounded
// conversion reads them, whatever path the reader takes for them.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

#include "hostsim/files/json_numbers.h"

namespace {

// An integer that fits 64 bits reads as that integer, and as the double it converts to.
void expectIntegerAsFromChars(const std::string& text)
{
    std::int64_t expected = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
    const bool fits = ec == std::errc() && ptr == text.data() + text.size();
    qvsim::JsonNumber n;
    ASSERT_EQ(qvsim::readJsonNumber(text, n), qvsim::NumberRead::Ok) << text;
    EXPECT_EQ(n.isInteger, fits) << text;
    if (fits) {
        EXPECT_EQ(n.integer, expected) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(n.value), std::bit_cast<std::uint64_t>(static_cast<double>(expected)))
            << text;
    }
}

void expectAsFromChars(const std::string& text)
{
    double expected = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_TRUE(ec == std::errc() && ptr == text.data() + text.size()) << text;
    qvsim::JsonNumber n;
    ASSERT_EQ(qvsim::readJsonNumber(text, n), qvsim::NumberRead::Ok) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(n.value), std::bit_cast<std::uint64_t>(expected)) << text;
}

TEST(JsonNumbers, DecimalsReadAsCorrectlyRounded)
{
    // At the edges of the short path: 2^53 and one past, 22 and 23 places, 19 and 20
    // digits, zeros of either sign, leading zeros after the point.
    for (const char* text : {"0.0", "-0.0", "-0.5", "12.5", "0.1", "0.30000000000000004", "9007199254740992.0",
                             "9007199254740993.0", "0.9007199254740993", "1.0000000000000000000001",
                             "0.0000000000000000000001", "0.00000000000000000000001", "1234567890123456789.0",
                             "12345678901234567890.5", "0.000000123", "2.2250738585072014", "1.7976931348623157",
                             "0.2617993877991494", "-1e-7", "1E22", "5e-324", "1.5e300"})
        expectAsFromChars(text);
    // Random decimals of every length around the path's limits.
    std::mt19937_64 random(15);
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int before = 1 + static_cast<int>(random() % 17), after = static_cast<int>(random() % 24);
        for (int d = 0; d < before; ++d)
            text += static_cast<char>('0' + (d == 0 && before > 1 ? 1 + random() % 9 : random() % 10));
        if (after > 0 || random() % 2) {
            text += '.';
            for (int d = 0; d < std::max(after, 1); ++d)
                text += static_cast<char>('0' + random() % 10);
        }
        if (text.find('.') == std::string::npos)
            text += ".0";
        expectAsFromChars(text);
        if (HasFailure())
            return;
    }
}

TEST(JsonNumbers, IntegersReadAsIntegersWhileTheyFit64Bits)
{
    for (const char* text : {"0", "-0", "7", "-7", "9007199254740993", "9223372036854775807", "-9223372036854775808",
                             "9223372036854775808", "-9223372036854775809", "9999999999999999999",
                             "12345678901234567890", "-123456789012345678901234"})
        expectIntegerAsFromChars(text);
    std::mt19937_64 random(64);
    for (int i = 0; i < 100000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int length = 1 + static_cast<int>(random() % 21);
        for (int d = 0; d < length; ++d)
            text += static_cast<char>('0' + (d == 0 && length > 1 ? 1 + random() % 9 : random() % 10));
        expectIntegerAsFromChars(text);
        if (HasFailure())
            return;
    }
}

}  // namespace
