// Control characters from files and scripts reach the terminal only as visible text:
// the transcript shows them in caret notation, whatever put them there.
#include <gtest/gtest.h>

#include <string>

#include "hostsim/app/host_session.h"
#include "hostsim/base/console.h"
#include "hostsim/cmdline/input.h"
#include "tests/support/host_fixture.h"

namespace {

TEST(PrintableText, ControlCharactersInCaretNotation)
{
    struct Case {
        std::wstring text, shown;
    };
    // Caret notation flips bit 0x40: escape 0x1B becomes '[' (0x5B) and delete 0x7F becomes '?'
    // (0x3F). Codes 0x80 and up are written as <U+....>, while newline and tab stay. The nul is
    // appended as a character because a literal would end there.
    const Case cases[] = {
        {L"\x1b[2J\x1b]0;title\a", L"^[[2J^[]0;title^G"},
        {L"over\rwritten\b", L"over^Mwritten^H"},
        {std::wstring(L"nul") + L'\0' + L"del\x7f", L"nul^@del^?"},
        {L"c1 \x85\x9b", L"c1 <U+0085><U+009B>"},
        {L"kept: line\nbreak\ttab \u00e9 \u2014", L"kept: line\nbreak\ttab \u00e9 \u2014"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qvsim::printableText(c.text), c.shown) << qvsim::toUtf8(c.shown);
        // The UTF-8 form must decode before it judges: the dash U+2014 is E2 80 94, whose last two
        // bytes would look like control characters if taken singly.
        EXPECT_EQ(qvsim::printableUtf8(qvsim::toUtf8(c.text)), qvsim::toUtf8(c.shown));
    }
}

class ControlCharacters : public qvtest::HostFixture {};

TEST_F(ControlCharacters, AScriptLineAndAFileNameAreEchoedVisibly)
{
    qvsim::HostSession session(qvsim::HostOptions{});
    captureConsole();
    // Both lines are queued before run() so that the session finds them as its input.
    for (const wchar_t* line : {L"\x1b[2J\x1b[31mRED", L"OPEN \x1b]0;owned\a.json"})
        qvsim::pushInput(line);
    session.run();
    const std::wstring said = takeConsole();
    EXPECT_EQ(said.find(L'\x1b'), std::wstring::npos) << "a raw escape reached the terminal";
    EXPECT_EQ(said.find(L'\a'), std::wstring::npos);
    EXPECT_NE(said.find(L"Command: ^[[2J^[[31mRED"), std::wstring::npos) << qvsim::toUtf8(said);
    // The echo above keeps the typed 'm', but this message shows the command name in upper case,
    // hence "31M".
    EXPECT_NE(said.find(L"Unknown command \"^[[2J^[[31MRED\""), std::wstring::npos) << qvsim::toUtf8(said);
    EXPECT_NE(said.find(L"Cannot open ^[]0;owned^G.json"), std::wstring::npos) << qvsim::toUtf8(said);
    qvsim::resetInput();
}

}  // namespace
