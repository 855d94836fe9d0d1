// qvdbRToS in the five linear unit modes, the drawing's own units and bounded buffers.
#include <cmath>
#include <limits>

#include "cmdline_fixture.h"
#include "host/qvdb.h"

namespace {

using cmdtest::CmdlineTest;

// Checks how qvdbRToS writes a double as text for a given unit mode, precision and buffer length.
// A table of rows feeds the parameterised Text test, and plain tests on the same fixture cover -1
// arguments, refusals and short buffers. The modes are 1 scientific, 2 decimal, 3 feet and decimal
// inches, 4 feet and fractional inches, and 5 fractional. In modes 4 and 5 the precision is a
// power of two, so 4 means sixteenths.
struct Case {
    double value;
    int unit;
    int precision;
    const wchar_t* text;
};

// GetParam() works only in TEST_P bodies; the TEST_F tests on this class run without a parameter
// and must not call it.
class UnitFormat : public CmdlineTest, public ::testing::WithParamInterface<Case> {};

TEST_P(UnitFormat, Text)
{
    const Case& c = GetParam();
    wchar_t buf[128];
    ASSERT_EQ(qvdbRToS(c.value, c.unit, c.precision, buf, 128), ResultNormal);
    EXPECT_EQ(qvsim::toUtf8(buf), qvsim::toUtf8(c.text)) << c.value << " unit " << c.unit << " prec " << c.precision;
}

// Rounding comes before the split into feet and inches: 11.99 becomes 12 inches and carries to
// 1'-0". With precision 2, 3 3/16 is 12.75 quarters, which rounds to 13 and gives 3 1/4. Halves
// round away from zero, and a value that rounds to zero loses its minus sign.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitFormat,
    ::testing::Values(
        Case{15.5, 1, 4, L"1.5500E+01"}, Case{0.00123, 1, 2, L"1.23E-03"}, Case{-2.4, 1, 0, L"-2E+00"},
        Case{1e100, 1, 1, L"1.0E+100"},
        Case{2.5, 2, 4, L"2.5000"}, Case{3.0, 2, 0, L"3"}, Case{2.5, 2, 0, L"3"}, Case{3.5, 2, 0, L"4"},
        Case{-0.00001, 2, 2, L"0.00"}, Case{0.1, 2, 8, L"0.10000000"}, Case{-12.345, 2, 2, L"-12.35"},
        Case{15.5, 3, 4, L"1'-3.5000\""}, Case{6, 3, 0, L"0'-6\""}, Case{11.99, 3, 1, L"1'-0.0\""},
        Case{-15.5, 3, 1, L"-1'-3.5\""},
        Case{15.5, 4, 4, L"1'-3 1/2\""}, Case{12.0, 4, 4, L"1'-0\""}, Case{0.5, 4, 4, L"0'-0 1/2\""},
        Case{11.99, 4, 0, L"1'-0\""}, Case{3.0 + 3.0 / 16, 4, 4, L"0'-3 3/16\""}, Case{3.0 + 3.0 / 16, 4, 2, L"0'-3 1/4\""},
        Case{15.5, 5, 4, L"15 1/2"}, Case{0.25, 5, 3, L"1/4"}, Case{2.0, 5, 4, L"2"}, Case{-1.75, 5, 2, L"-1 3/4"},
        Case{0.0, 5, 4, L"0"}, Case{0.99, 5, 1, L"1"}));

TEST_F(UnitFormat, MinusOneTakesTheDrawingsUnits)
{
    wchar_t buf[64];
    ASSERT_EQ(qvdbRToS(2.5, -1, -1, buf, 64), ResultNormal);
    EXPECT_STREQ(buf, L"2.5000") << "LUNITS 2, LUPREC 4 in a new drawing";
    db().sysvars[L"LUNITS"] = std::int64_t{5};
    db().sysvars[L"LUPREC"] = std::int64_t{2};
    ASSERT_EQ(qvdbRToS(2.5, -1, -1, buf, 64), ResultNormal);
    EXPECT_STREQ(buf, L"2 1/2");
    // Each -1 is replaced on its own: here the unit is given and only the precision comes from
    // LUPREC.
    ASSERT_EQ(qvdbRToS(2.5, 2, -1, buf, 64), ResultNormal);
    EXPECT_STREQ(buf, L"2.50");
    ASSERT_EQ(qvdbRToS(2.5, -1, 0, buf, 64), ResultNormal);
    EXPECT_STREQ(buf, L"3") << "fractional with precision 0 rounds to whole units";
}

TEST_F(UnitFormat, RefusalsAndSmallBuffers)
{
    wchar_t buf[8] = L"unset";
    EXPECT_EQ(qvdbRToS(std::numeric_limits<double>::infinity(), 2, 2, buf, 8), ResultError);
    EXPECT_EQ(qvdbRToS(std::nan(""), 2, 2, buf, 8), ResultError);
    // Units 0 and 6 lie just outside 1 to 5, and 9 is just above the top precision of 8. Only -1
    // asks for the drawing's setting, so -2 is refused.
    EXPECT_EQ(qvdbRToS(1.0, 6, 2, buf, 8), ResultError);
    EXPECT_EQ(qvdbRToS(1.0, 0, 2, buf, 8), ResultError);
    EXPECT_EQ(qvdbRToS(1.0, 2, 9, buf, 8), ResultError);
    EXPECT_EQ(qvdbRToS(1.0, 2, -2, buf, 8), ResultError);
    EXPECT_EQ(qvdbRToS(1.0, 2, 2, buf, 0), ResultError);
    EXPECT_EQ(qvdbRToS(1.0, 2, 2, nullptr, 8), ResultError);
    EXPECT_STREQ(buf, L"unset") << "a refusal writes nothing";

    // The full text 123.456 needs eight characters with its terminator. A cut text still answers
    // ResultNormal, so the result code does not tell the caller about the loss.
    wchar_t small[5];
    ASSERT_EQ(qvdbRToS(123.456, 2, 3, small, 5), ResultNormal);
    EXPECT_STREQ(small, L"123.") << "cut to the buffer, terminated";

    wchar_t wide[400];
    ASSERT_EQ(qvdbRToS(1e300, 2, 8, wide, 400), ResultNormal);
    // 1e300 has 301 digits before the point, then the point and 8 decimals: 301 + 1 + 8 = 310.
    EXPECT_EQ(std::wcslen(wide), 310u);
}

}  // namespace
