// The armed input calls as a module meets them: keywords, distances, flags, refusals,
// cancel, and a script that ends while a prompt waits.
#include <cmath>
#include <string>

#include "cmdline_fixture.h"
#include "host/qved.h"

namespace {

using cmdtest::CmdlineTest;

// Feeds queued answers to the qved input calls and to readInput, then checks the result code, the
// value handed back and the transcript. An answer that does not fit is used up, draws a refusal
// line and brings the prompt back, so a test queues refused answers ahead of the accepted one.
// Distances runs a table of such sequences through getDist. The answers must match what the
// prompts read, because the fixture's TearDown fails on leftovers.
class InputCalls : public CmdlineTest {
protected:
    // Arms and asks in one step, since flags and keywords hold for a single call. The value starts
    // at -999 so that a call that writes nothing cannot pass on a number left from an earlier one.
    int getDist(int flags, const wchar_t* keywords, double& value, const QvGePoint3d* base = nullptr)
    {
        qvedInitGet(flags, keywords);
        value = -999.0;
        return qvedGetDist(base, L"\nSpecify height <2.5>: ", &value);
    }
};

// Names before the lone _ are the ones typed, those after it the ones answered; here both halves
// are the same.
const wchar_t kHeight[] = L"Paper Match Scale = _ Paper Match Scale =";

TEST_F(InputCalls, GetKwordAnswersTheGlobalNameAndAsksAgainForWhatFitsNothing)
{
    // The first prompt takes lef; the second refuses Q and T, then settles on m.
    answer({L"lef", L"Q", L"T", L"m"});
    wchar_t result[16];
    qvedInitGet(0, L"Existing Left Center Middle Right TL TC _ Existing Left Center Middle Right TL TC");
    ASSERT_EQ(qvedGetKword(L"\n[Existing/Left] <Left>: ", result, 16), ResultNormal);
    EXPECT_STREQ(result, L"Left");

    qvedInitGet(0, L"Existing Left Center Middle Right TL TC _ Existing Left Center Middle Right TL TC");
    ASSERT_EQ(qvedGetKword(L"\nJust: ", result, 16), ResultNormal);
    EXPECT_STREQ(result, L"Middle");
    EXPECT_EQ(out(), "\n[Existing/Left] <Left>: lef\nJust: Q\nInvalid option keyword.\nJust: T\n"
                     "Invalid option keyword.\nJust: m");
}

TEST_F(InputCalls, GetKwordEnterCancelAndSmallBuffers)
{
    // Prompt A takes the first Enter, B refuses the second and takes Existing, and C gets the ^C.
    answer({L"", L"", L"Existing", L"^C"});
    wchar_t result[4] = L"xyz";
    qvedInitGet(0, L"Existing");
    EXPECT_EQ(qvedGetKword(L"\nA: ", result, 4), ResultNone);
    EXPECT_STREQ(result, L"");

    qvedInitGet(1, L"Existing");  // Enter refused: asked again, then a keyword
    EXPECT_EQ(qvedGetKword(L"\nB: ", result, 4), ResultNormal);
    // Four characters hold three letters and the terminator; qvedGetInput below still answers the
    // whole word.
    EXPECT_STREQ(result, L"Exi") << "cut to the buffer and terminated";
    wchar_t again[32];
    EXPECT_EQ(qvedGetInput(again, 32), ResultNormal);
    EXPECT_STREQ(again, L"Existing");
    EXPECT_EQ(qvedGetInput(again, 3), ResultNormal);
    EXPECT_STREQ(again, L"Ex");
    EXPECT_EQ(qvedGetInput(again, 0), ResultError);

    qvedInitGet(0, L"Existing");
    EXPECT_EQ(qvedGetKword(L"\nC: ", result, 4), ResultCancel);
    EXPECT_NE(out().find("\nB: \nRequires an option keyword.\nB: Existing"), std::string::npos) << out();
    EXPECT_NE(out().find("\nC: ^C\n*Cancel*"), std::string::npos) << out();
}

TEST_F(InputCalls, ArmingAppliesToTheNextCallOnly)
{
    answer({L"P", L"", L"P", L"3"});
    double v = 0.0;
    EXPECT_EQ(getDist(6, kHeight, v), ResultKeyword);
    // Unarmed now: Enter is allowed, "P" is no keyword.
    EXPECT_EQ(qvedGetDist(nullptr, L"\nNext: ", &v), ResultNone);
    EXPECT_EQ(qvedGetDist(nullptr, L"\nNext: ", &v), ResultNormal);
    EXPECT_DOUBLE_EQ(v, 3.0);
    EXPECT_NE(out().find("\nNext: P\nRequires a distance or two points.\nNext: 3"), std::string::npos) << out();
    wchar_t kw[8];
    // The Enter, the refused P and the 3 read since then have not replaced it.
    ASSERT_EQ(qvedGetInput(kw, 8), ResultNormal);
    EXPECT_STREQ(kw, L"Paper") << "the last keyword read stays readable";
}

struct DistCase {
    int flags;
    const wchar_t* input;         // answers, separated by '|'
    int result;
    double value;                 // when ResultNormal
    const char* refusal;          // a message the transcript must show, or null
};

class Distances : public InputCalls, public ::testing::WithParamInterface<DistCase> {};

TEST_P(Distances, FlagsRefuseAndAskAgain)
{
    const DistCase& c = GetParam();
    std::wstring all = c.input;
    std::size_t start = 0;
    // Empty pieces are queued too, which is how a row asks for Enter: "|4" gives an empty line and
    // then 4.
    for (;;) {
        const auto bar = all.find(L'|', start);
        qvsim::pushInput(all.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos)
            break;
        start = bar + 1;
    }
    double v = 0.0;
    EXPECT_EQ(getDist(c.flags, kHeight, v), c.result) << out();
    if (c.result == ResultNormal) {
        EXPECT_NEAR(v, c.value, 1e-12);
    }
    if (c.refusal) {
        EXPECT_NE(out().find(c.refusal), std::string::npos) << out();
    }
}

// The flags add up: 1 refuses Enter, 2 refuses zero, 4 refuses negatives, so 6 wants a value above
// zero. Feet and inches come back in inches: 2'6" is 2 * 12 + 6 = 30. In "1,1|x|1,1|0,0|2,2" the x
// is refused as second point, the repeated 1,1 makes a zero distance, and the call starts over
// with a new first point: 0,0 to 2,2 is the square root of 8.
INSTANTIATE_TEST_SUITE_P(
    Table, Distances,
    ::testing::Values(
        DistCase{6, L"2.5", ResultNormal, 2.5, nullptr},
        DistCase{6, L"", ResultNone, 0, nullptr},
        DistCase{7, L"|4", ResultNormal, 4, "Requires a value: Enter is not accepted here."},
        DistCase{6, L"0|1", ResultNormal, 1, "Value must be positive and nonzero."},
        DistCase{6, L"-2|1", ResultNormal, 1, "Value must be positive and nonzero."},
        DistCase{2, L"0|-2", ResultNormal, -2, "Requires a nonzero value."},
        DistCase{4, L"-1|0", ResultNormal, 0, "Value must be positive."},
        DistCase{0, L"-1", ResultNormal, -1, nullptr},
        DistCase{6, L"nan|inf|1e999|0x10|1.2.3|2,5,6,7|5", ResultNormal, 5,
                 "Requires a distance, two points, or an option keyword."},
        DistCase{6, L"1/2", ResultNormal, 0.5, nullptr},
        DistCase{6, L"1-1/2", ResultNormal, 1.5, nullptr},
        DistCase{6, L"2'6\"", ResultNormal, 30, nullptr},
        DistCase{6, L"0,0|3,4", ResultNormal, 5, "Specify second point: 3,4"},
        DistCase{6, L"1,1,1|@0,0,2", ResultNormal, 2, nullptr},
        DistCase{6, L"1,1|x|1,1|0,0|2,2", ResultNormal, std::sqrt(8.0), "Requires a point"},
        DistCase{6, L"1,1|^C", ResultCancel, 0, "*Cancel*"},
        DistCase{6, L"^C", ResultCancel, 0, "*Cancel*"},
        DistCase{6, L"match", ResultKeyword, 0, nullptr},
        DistCase{6, L"=", ResultKeyword, 0, nullptr},
        DistCase{6, L"_Scale", ResultKeyword, 0, nullptr},
        DistCase{6, L"  ; a comment is no answer|  7  ", ResultNormal, 7, nullptr}));

TEST_F(InputCalls, DistanceFromABasePoint)
{
    // With a base given, one point is enough: from 1,0 to 4,4 is 3 across and 4 up, hence 5.
    answer({L"4,4"});
    const QvGePoint3d base(1, 0, 0);
    double v = 0.0;
    EXPECT_EQ(getDist(0, nullptr, v, &base), ResultNormal);
    EXPECT_DOUBLE_EQ(v, 5.0);
}

TEST_F(InputCalls, ScriptEndingWhilePromptWaitsIsACancelNotedOnce)
{
    answer({L"P"});
    double v = 0.0;
    EXPECT_EQ(getDist(6, kHeight, v), ResultKeyword);
    EXPECT_FALSE(qvsim::scriptEndedAtPrompt());
    // The queue is empty from here on. Both calls answer cancel, but only the first writes the
    // note.
    EXPECT_EQ(getDist(6, nullptr, v), ResultCancel);
    EXPECT_EQ(getDist(6, nullptr, v), ResultCancel);
    EXPECT_TRUE(qvsim::scriptEndedAtPrompt());
    const std::string note = "The script ended while a prompt was waiting";
    const auto first = out().find(note);
    ASSERT_NE(first, std::string::npos) << out();
    EXPECT_EQ(out().find(note, first + 1), std::string::npos) << "noted once";
    EXPECT_EQ(out().find("*Cancel*"), std::string::npos) << "the end of input is no typed cancel";
}

TEST_F(InputCalls, EndAtTheIdlePromptIsTheNormalEnd)
{
    EXPECT_EQ(qvsim::readInput(qvsim::kIdlePrompt).kind, qvsim::Input::End);
    EXPECT_FALSE(qvsim::scriptEndedAtPrompt());
}

TEST_F(InputCalls, InputLeftOverIsListed)
{
    answer({L"3", L"left over"});
    double v = 0.0;
    EXPECT_EQ(getDist(0, nullptr, v), ResultNormal);
    ASSERT_EQ(qvsim::inputLeft(), 1u);
    EXPECT_EQ(qvsim::inputLeftLines().front(), L"left over");
    qvsim::resetInput();  // this test reads the leftover itself; the fixture would fail on it
}

TEST_F(InputCalls, ScriptTextIsReadLineByLine)
{
    // The literal is split after \xFEFF because the f of "first" would otherwise be read as
    // another hex digit. The byte order mark, the carriage return and the comment line vanish,
    // while the empty line counts as an answer: prompt 2 gets it as an ordinary Line.
    qvsim::setScriptText(L"\xFEFF" L"first\r\n; comment\n\n^C\nlast");
    EXPECT_TRUE(qvsim::inputFromScript());
    EXPECT_EQ(qvsim::readInput(L"\n1: ").text, L"first");
    EXPECT_EQ(qvsim::readInput(L"\n2: ").kind, qvsim::Input::Line);
    EXPECT_EQ(qvsim::readInput(L"\n3: ").kind, qvsim::Input::Cancel);
    EXPECT_EQ(qvsim::readInput(L"\n4: ").text, L"last");
    EXPECT_EQ(qvsim::readInput(qvsim::kIdlePrompt).kind, qvsim::Input::End);
    EXPECT_EQ(out(), "\n1: first\n2: \n3: ^C\n4: last\nCommand: ");
    qvsim::resetInput();
}

}  // namespace
