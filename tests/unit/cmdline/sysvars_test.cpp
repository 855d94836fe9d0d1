// System variables: type codes, where values live, read-only and computed ones.
#include <cmath>
#include <cstring>

#include "cmdline_fixture.h"
#include "host/qved.h"

namespace {

using cmdtest::CmdlineTest;

// Checks that system variables can be read and written through qvedGetVar and qvedSetVar, and set
// from text through qvsim::setSysvarFromText. The fixture's get() reads a variable and checks the
// result code in one step, while shortValue() and realValue() build the typed nodes a set call
// takes. Values live in two places that the tests also inspect directly: the current drawing's
// sysvars map, and session state such as errnoValue(). Names are accepted in any letter case.
class Sysvars : public CmdlineTest {
protected:
    // The result code is checked with EXPECT, so a wrong one is reported under the variable's name
    // and the test goes on with rb, which starts zeroed. When the result is a string, the caller
    // must free it.
    resbuf get(const wchar_t* name, int expectedResult = ResultNormal)
    {
        resbuf rb{};
        EXPECT_EQ(qvedGetVar(name, &rb), expectedResult) << qvsim::toUtf8(name);
        return rb;
    }
    static resbuf shortValue(short v)
    {
        resbuf rb{};
        rb.restype = TypeShort;
        rb.resval.rint = v;
        return rb;
    }
    static resbuf realValue(double v)
    {
        resbuf rb{};
        rb.restype = TypeReal;
        rb.resval.rreal = v;
        return rb;
    }
};

TEST_F(Sysvars, DefaultsAndTypeCodes)
{
    struct Case {
        const wchar_t* name;
        short type;
        double value;
    } cases[] = {
        {L"textsize", TypeReal, 2.5},  {L"CMDECHO", TypeShort, 1},       {L"DYNMODE", TypeShort, 0},
        {L"ERRNO", TypeShort, 0},      {L"LUNITS", TypeShort, 2},        {L"LUPREC", TypeShort, 4},
        {L"CanNoScaleValue", TypeReal, 1.0}, {L"PICKBOX", TypeReal, 0.1},
    };
    for (const Case& c : cases) {
        const resbuf rb = get(c.name);
        EXPECT_EQ(rb.restype, c.type) << qvsim::toUtf8(c.name);
        // The case's type picks the union member to read. Both branches become double, so the
        // 16-bit 4 of LUPREC is compared as 4.0.
        EXPECT_DOUBLE_EQ(c.type == TypeReal ? rb.resval.rreal : rb.resval.rint, c.value) << qvsim::toUtf8(c.name);
    }
    resbuf name = get(L"CANNOSCALE");
    ASSERT_EQ(name.restype, TypeString);
    EXPECT_STREQ(name.resval.rstring, L"1:1");
    // A string result is allocated for the caller, who frees it with delete[].
    delete[] name.resval.rstring;
}

TEST_F(Sysvars, RefusalsAnswerResultError)
{
    get(L"NOSUCHVAR", ResultError);
    resbuf one = shortValue(1);
    EXPECT_EQ(qvedSetVar(L"CMDACTIVE", &one), ResultError) << "read-only";
    EXPECT_EQ(qvedSetVar(L"CANNOSCALEVALUE", &one), ResultError) << "read-only";
    EXPECT_EQ(qvedSetVar(L"NOSUCHVAR", &one), ResultError);
    // 7 has the right type for CMDECHO, so only the range check can refuse it.
    resbuf big = shortValue(7);
    EXPECT_EQ(qvedSetVar(L"CMDECHO", &big), ResultError) << "out of range";
    resbuf real = realValue(1.0);
    EXPECT_EQ(qvedSetVar(L"ERRNO", &real), ResultError) << "a real for a 16-bit variable";
    resbuf zero = realValue(0.0);
    EXPECT_EQ(qvedSetVar(L"TEXTSIZE", &zero), ResultError) << "must be above zero";
    // NaN compares false with every number, so a test such as value <= 0 would let it through; it
    // has to be refused as zero is.
    resbuf nan = realValue(std::nan(""));
    EXPECT_EQ(qvedSetVar(L"TEXTSIZE", &nan), ResultError);
    EXPECT_EQ(qvedGetVar(nullptr, &one), ResultError);
}

TEST_F(Sysvars, DrawingVariablesLiveInTheDrawing)
{
    resbuf three = realValue(3.0);
    ASSERT_EQ(qvedSetVar(L"textsize", &three), ResultNormal);
    // The name was set as "textsize" but is stored under the upper-case key.
    ASSERT_TRUE(db().sysvars.count(L"TEXTSIZE"));
    EXPECT_EQ(std::get<double>(db().sysvars.at(L"TEXTSIZE")), 3.0);
    resbuf units = shortValue(4);
    ASSERT_EQ(qvedSetVar(L"LUNITS", &units), ResultNormal);
    // The 16-bit value is kept as a 64-bit integer; std::get would throw if the map held another
    // type.
    EXPECT_EQ(std::get<std::int64_t>(db().sysvars.at(L"LUNITS")), 4);

    // A drawing file may spell the name otherwise or store an integer for a real.
    db().sysvars.clear();
    // The map is cleared first because the TEXTSIZE entry from the set above would otherwise sit
    // beside this lower-case one.
    db().sysvars[L"textsize"] = std::int64_t{5};
    EXPECT_DOUBLE_EQ(get(L"TEXTSIZE").resval.rreal, 5.0);

    // Another drawing has its own value.
    qvsim::documentManager().add(std::make_unique<qvsim::Document>(qvsim::makeEmptyDatabase(), std::string()));
    // Reads now go to the added drawing, which has no entry of its own, so the default 2.5 comes
    // back and not 5.
    EXPECT_DOUBLE_EQ(get(L"TEXTSIZE").resval.rreal, 2.5);
}

TEST_F(Sysvars, SessionVariablesAndErrno)
{
    resbuf zero = shortValue(0);
    ASSERT_EQ(qvedSetVar(L"CMDECHO", &zero), ResultNormal);
    EXPECT_EQ(get(L"CMDECHO").resval.rint, 0);
    resbuf fiftyTwo{};
    // A TypeLong is taken for this 16-bit variable, since 52 fits, and reads back through rint.
    fiftyTwo.restype = TypeLong;
    fiftyTwo.resval.rlong = 52;
    ASSERT_EQ(qvedSetVar(L"ERRNO", &fiftyTwo), ResultNormal);
    EXPECT_EQ(get(L"ERRNO").resval.rint, 52);
    EXPECT_EQ(qvsim::errnoValue(), 52);
}

TEST_F(Sysvars, CmdactiveFollowsTheCommandState)
{
    // The test queue is a script.
    EXPECT_EQ(get(L"CMDACTIVE").resval.rint, 4);
    qvsim::setCommandActive(true);
    EXPECT_EQ(get(L"CMDACTIVE").resval.rint, 5);
    qvsim::setProgramCall(true);
    // The value is a sum of bits: 4 for the script, 1 for the active command and 0x20 for the
    // program call, so 4 + 1 + 32 = 0x25.
    EXPECT_EQ(get(L"CMDACTIVE").resval.rint, 0x25);
    qvsim::setCommandActive(false);
    qvsim::setProgramCall(false);
    EXPECT_EQ(get(L"CMDACTIVE").resval.rint, 4);
}

TEST_F(Sysvars, AnnotationScale)
{
    std::wstring error;
    ASSERT_TRUE(qvsim::setSysvarFromText(L"CANNOSCALE", L"1:50", error)) << qvsim::toUtf8(error);
    // The read-only value follows the scale's name: 1 / 50 = 0.02.
    EXPECT_DOUBLE_EQ(get(L"CANNOSCALEVALUE").resval.rreal, 0.02);
    EXPECT_EQ(db().annotationScale().name, L"1:50");
    EXPECT_FALSE(qvsim::setSysvarFromText(L"CANNOSCALE", L"1:0", error));
}

TEST_F(Sysvars, SetvarTextForm)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* text;
        const char* error;  // null: accepted
    } cases[] = {
        {L"textsize", L"3.5", nullptr},
        {L"LUPREC", L"8", nullptr},
        {L"LUPREC", L"9", "LUPREC requires an integer from 0 to 8."},
        {L"LUPREC", L"2.5", "LUPREC requires an integer from 0 to 8."},
        {L"TEXTSIZE", L"-1", "TEXTSIZE requires a number greater than 0."},
        {L"TEXTSIZE", L"abc", "TEXTSIZE requires a number greater than 0."},
        {L"CMDACTIVE", L"0", "CMDACTIVE is read-only."},
        {L"BOGUS", L"1", "Unknown system variable \"BOGUS\"."},
    };
    // The rows run in order on one drawing. The first sets TEXTSIZE to 3.5, and the later refused
    // rows must leave it there, as the read after the loop checks.
    for (const Case& c : cases) {
        std::wstring error;
        const bool ok = qvsim::setSysvarFromText(c.name, c.text, error);
        EXPECT_EQ(ok, c.error == nullptr) << qvsim::toUtf8(c.name) << " " << qvsim::toUtf8(c.text);
        if (c.error) {
            EXPECT_EQ(qvsim::toUtf8(error), c.error);
        }
    }
    EXPECT_DOUBLE_EQ(get(L"TEXTSIZE").resval.rreal, 3.5);

    // Without a drawing there is no map to write to, so the set is refused, but a read still
    // succeeds with the default.
    CmdlineTest::closeAllDocuments();
    std::wstring error;
    EXPECT_FALSE(qvsim::setSysvarFromText(L"TEXTSIZE", L"1", error));
    EXPECT_EQ(qvsim::toUtf8(error), "No drawing is open: TEXTSIZE is kept in the drawing.");
    EXPECT_DOUBLE_EQ(get(L"TEXTSIZE").resval.rreal, 2.5) << "defaults without a drawing";
}

}  // namespace
