// qvutPrintf's conversions and the transcript's line rule.
#include <climits>
#include <string>

#include "cmdline_fixture.h"
#include "host/qved.h"

namespace {

using cmdtest::CmdlineTest;

// Checks what qvutPrintf, qvedPrompt and echoed answers leave in the captured transcript. The
// conversions run as a table of expected and actual strings; the other tests look at the
// transcript after a few calls in a row, where the line rule shows.
class Output : public CmdlineTest {};

TEST_F(Output, PrintfConversions)
{
    struct Case {
        std::wstring expected;
        std::wstring actual;
    };
    // Both the captured string and the transcript's own state are reset, so a row does not depend
    // on how the line before it ended.
    auto run = [this](auto... args) {
        transcript.clear();
        qvsim::resetTranscript();
        qvutPrintf(args...);
        return transcript;
    };
    const Case cases[] = {
        {L"wide text", run(L"%s", L"wide text")},
        {L"narrow \u00e9", run(L"%hs", "narrow \xC3\xA9")},
        {L"narrow S", run(L"%S", "narrow S")},
        {L"[  abc][abc  ][ab]", run(L"[%5s][%-5s][%.2s]", L"abc", L"abc", L"abcdef")},
        {L"42 -7 4294967295 ff FF 17", run(L"%d %i %u %x %X %o", 42, -7, UINT_MAX, 255, 255, 15)},
        {L"[  42][42  ][0042][+42]", run(L"[%4d][%-4d][%04d][%+d]", 42, 42, 42, 42)},
        {L"9223372036854775807 65535", run(L"%lld %hu", LLONG_MAX, 65535)},
        {L"2.500000 2.5 1.250000e+00 3.14", run(L"%f %g %e %.2f", 2.5, 2.5, 1.25, 3.14159)},
        {L"[   1.5]", run(L"[%*.*f]", 6, 1, 1.5)},
        {L"x % c \u00e9", run(L"%c %% %c %c", L'x', L'c', L'\u00e9')},
        {L"(null)", run(L"%s", static_cast<const wchar_t*>(nullptr))},
        {L"100%q", run(L"100%q")},  // unknown conversion shown as written
        {L"end %", run(L"end %")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvsim::toUtf8(c.actual), qvsim::toUtf8(c.expected));
}

TEST_F(Output, HugeWidthIsCappedNotOverflowed)
{
    qvutPrintf(L"%999999999d|%.999999999s|", 1, L"short");
    EXPECT_LE(transcript.size(), static_cast<std::size_t>(4096 + 16));
    EXPECT_NE(transcript.find(L"1|short|"), std::wstring::npos);
}

TEST_F(Output, EchoedAnswerIsNotFollowedByAnEmptyLine)
{
    // An echoed answer already ends its line, so one leading break in the next output is absorbed:
    // "\n%d found" follows ALL directly, and "\n\n" leaves one empty line. Text without a leading
    // break still starts on a new line.
    answer({L"ALL", L"", L"  spaced  "});
    qvsim::readInput(L"\nSelect objects: ");
    qvutPrintf(L"\n%d found", 5);
    qvsim::readInput(L"\nSelect objects: ");
    qvedPrompt(L"no leading break");
    qvsim::readInput(L"\nValue: ");
    qvedPrompt(L"\n\ntwo breaks keep one empty line");
    EXPECT_EQ(out(),
              "\nSelect objects: ALL\n5 found\nSelect objects: \nno leading break\nValue: spaced\n\n"
              "two breaks keep one empty line");
}

}  // namespace
