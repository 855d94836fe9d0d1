// The justification prompt: its keyword table, the defaults each command offers, the
// answers it stores and the echo rule of its lead-in.
#include <gtest/gtest.h>

#include <iterator>

#include "crxapps/tscale/commands.h"
#include "crxapps/tscale/module_state.h"
#include "crxapps/tscale/res/resource.h"
#include "hostsim/base/console.h"
#include "tscale_fixture.h"

namespace {

using tscale_test::count;

// Tests the justification prompt from its keyword table up to the dialogue. Keywords are parsed to
// mode pairs and the pairs turned back into display names, both against one table. The dialogue
// tests queue answers with input, call promptJustification on the shared record, and then look at
// the printed text and the pair left in the record. Since takeOutput empties the capture, each
// check covers only what was printed since the previous one. The last tests cover what CMDECHO,
// DYNMODE and program calls do to the printed lines.
struct KeywordCase {
    const wchar_t* keyword;
    int horz;
    int vert;
    unsigned displayId;
};

// Each row ties a keyword to its horizontal and vertical mode and its display string, for example
// TL to (0, 3). The first test reads the rows in both directions.
const KeywordCase kKeywords[] = {
    {L"Left", 0, 0, IDS_JUST_LEFT},     {L"Align", 3, 0, IDS_JUST_ALIGN}, {L"Fit", 5, 0, IDS_JUST_FIT},
    {L"Center", 1, 0, IDS_JUST_CENTER}, {L"Middle", 4, 0, IDS_JUST_MIDDLE}, {L"Right", 2, 0, IDS_JUST_RIGHT},
    {L"TL", 0, 3, IDS_JUST_TL},         {L"TC", 1, 3, IDS_JUST_TC},       {L"TR", 2, 3, IDS_JUST_TR},
    {L"ML", 0, 2, IDS_JUST_ML},         {L"MC", 1, 2, IDS_JUST_MC},       {L"MR", 2, 2, IDS_JUST_MR},
    {L"BL", 0, 1, IDS_JUST_BL},         {L"BC", 1, 1, IDS_JUST_BC},       {L"BR", 2, 1, IDS_JUST_BR},
};

// Expected names are loaded from the resources, so the tests hold whatever wording those contain.
std::wstring resourceText(unsigned id)
{
    wchar_t text[256] = L"";
    loadResString(id, text, 256);
    return text;
}

class JustificationPrompt : public tscale_test::TscaleHost {};

TEST_F(JustificationPrompt, KeywordsParseToTheirPairsAndNameThemselves)
{
    for (const KeywordCase& k : kKeywords) {
        // No row contains 9, so an output the parser failed to set would show up.
        int h = 9, v = 9;
        EXPECT_TRUE(parseJustification(k.keyword, h, v)) << qvsim::toUtf8(k.keyword);
        EXPECT_EQ(h, k.horz) << qvsim::toUtf8(k.keyword);
        EXPECT_EQ(v, k.vert) << qvsim::toUtf8(k.keyword);

        wchar_t display[64] = L"unchanged";
        EXPECT_TRUE(justificationKeywordId(k.horz, k.vert, display, std::size(display)));
        // The right side is a std::wstring, so this compares characters and not pointers.
        EXPECT_EQ(display, resourceText(k.displayId)) << qvsim::toUtf8(k.keyword);
    }
    wchar_t display[64] = L"";
    // The pair (-1, -1) has a name, Existing, although the parser refuses that word.
    EXPECT_TRUE(justificationKeywordId(-1, -1, display, std::size(display)));
    EXPECT_EQ(display, resourceText(IDS_JUST_EXISTING));
    EXPECT_EQ(takeOutput(), L"") << "nothing reported";
}

TEST_F(JustificationPrompt, ParserWantsTheWholeKeywordInItsOwnCase)
{
    // "Existing" is the prompt's own answer, not the parser's.
    for (const wchar_t* text : {L"left", L"Lef", L"LeftX", L" Left", L"", L"tl", L"Existing", L"="}) {
        // A refused keyword must leave both outputs as they were, hence two distinct starting
        // values.
        int h = 7, v = 8;
        EXPECT_FALSE(parseJustification(text, h, v)) << qvsim::toUtf8(text);
        EXPECT_EQ(h, 7);
        EXPECT_EQ(v, 8);
        EXPECT_EQ(count(takeOutput(), L"Error: crxapps/tklib/utility@72 Invalid justification\n"), 1)
            << qvsim::toUtf8(text);
    }
}

TEST_F(JustificationPrompt, PairsOutsideTheTableAreReported)
{
    // Pairs such as (3, 1) and (5, 2) use modes that are valid singly but not together, and (-1,
    // 0) shows that half of the Existing pair doesn't count as Existing.
    const int pairs[][2] = {{-1, 0}, {0, -1}, {3, 1}, {4, 3}, {5, 2}, {0, 4}, {6, 0}, {-2, -2}};
    for (const auto& p : pairs) {
        wchar_t display[16] = L"kept";
        EXPECT_FALSE(justificationKeywordId(p[0], p[1], display, std::size(display)));
        EXPECT_STREQ(display, L"kept");
        EXPECT_EQ(count(takeOutput(), L"Invalid justification codes"), 1) << p[0] << "," << p[1];
    }
}

// The stored pair, the command, the default the prompt shows and the pair left in the
// record when the prompt is cancelled.
struct DefaultCase {
    int storedH, storedV;
    bool forScale;
    const wchar_t* shown;
    int keptH, keptV;
};

// With forScale set, the stored pairs (3, 0) and (5, 0) turn into (-1, -1) and Existing is
// offered, while (4, 0) stays. Without it, (-1, -1) turns into (0, 0) and Left is offered.
TEST_F(JustificationPrompt, EachCommandNormalisesTheStoredPairBeforeAsking)
{
    const DefaultCase cases[] = {
        {-1, -1, true, L"<Existing>", -1, -1}, {-1, -1, false, L"<Left>", 0, 0},
        {3, 0, true, L"<Existing>", -1, -1},   {3, 0, false, L"<Align>", 3, 0},
        {5, 0, true, L"<Existing>", -1, -1},   {5, 0, false, L"<Fit>", 5, 0},
        {4, 0, true, L"<Middle>", 4, 0},       {4, 0, false, L"<Middle>", 4, 0},
        {0, 3, true, L"<TL>", 0, 3},           {2, 1, false, L"<BR>", 2, 1},
        {0, 0, true, L"<Left>", 0, 0},
    };
    for (const DefaultCase& c : cases) {
        record->horzMode = c.storedH;
        record->vertMode = c.storedV;
        // Cancelling returns false, yet the normalised pair has already been written to the record
        // and stays there.
        input({L"^C"});
        EXPECT_FALSE(promptJustification(record.get(), c.forScale));
        const std::wstring out = takeOutput();
        EXPECT_EQ(count(out, c.shown), 1) << qvsim::toUtf8(out);
        EXPECT_EQ(record->horzMode, c.keptH) << qvsim::toUtf8(c.shown);
        EXPECT_EQ(record->vertMode, c.keptV) << qvsim::toUtf8(c.shown);
    }
}

// The record carries over from one prompt to the next, so the order of the answers matters here.
TEST_F(JustificationPrompt, AnswersAreStored)
{
    input({L""});
    EXPECT_TRUE(promptJustification(record.get(), false)) << "Enter takes the default";
    EXPECT_EQ(record->horzMode, 0);
    EXPECT_EQ(record->vertMode, 0);

    // Lower case works at the prompt because the host matches the input and hands back the keyword
    // in its own spelling; parseJustification alone refuses "tl".
    input({L"tr"});
    EXPECT_TRUE(promptJustification(record.get(), true)) << "the host answers the global keyword";
    EXPECT_EQ(record->horzMode, 2);
    EXPECT_EQ(record->vertMode, 3);

    // Existing can be typed even where forScale is false and it is never the default.
    input({L"Existing"});
    EXPECT_TRUE(promptJustification(record.get(), false));
    EXPECT_EQ(record->horzMode, -1);
    EXPECT_EQ(record->vertMode, -1);

    input({L"fit"});
    EXPECT_TRUE(promptJustification(record.get(), false));
    EXPECT_EQ(record->horzMode, 5);
    takeOutput();
}

TEST_F(JustificationPrompt, DynamicInputPutsTheLeadInIntoThePrompt)
{
    // Joined or printed first, the lead-in reads the same; what tells them apart is a
    // program call with echo off, which holds back the printed lead-in only.
    const std::wstring leadIn = resourceText(IDS_JUST_LEADIN);
    // Ten characters are enough to find the prompt, whatever follows them.
    const std::wstring promptStart = resourceText(IDS_JUST_PROMPT).substr(0, 10);
    ASSERT_FALSE(leadIn.empty());
    // Both settings are needed: either one alone still lets the printed lead-in through.
    setVar(L"CMDECHO", L"0");
    setProgramCall(true);
    // Positive DYNMODE values join the lead-in to the prompt; zero and negative ones print it
    // separately, where the echo rule drops it.
    const struct {
        const wchar_t* dynmode;
        bool leadInShown;
    } cases[] = {{L"1", true}, {L"3", true}, {L"0", false}, {L"-3", false}};
    for (const auto& c : cases) {
        setVar(L"DYNMODE", c.dynmode);
        input({L"^C"});
        promptJustification(record.get(), false);
        const std::wstring out = takeOutput();
        EXPECT_EQ(count(out, leadIn + promptStart), c.leadInShown ? 1 : 0)
            << "DYNMODE " << qvsim::toUtf8(c.dynmode) << ": " << qvsim::toUtf8(out);
        // The prompt itself appears once in every case, since only the lead-in is subject to the
        // echo rule.
        EXPECT_EQ(count(out, promptStart), 1) << qvsim::toUtf8(out);
    }
    setProgramCall(false);
}

TEST_F(JustificationPrompt, EchoRuleHoldsLinesBackOnlyInProgramCallsWithEchoOff)
{
    struct EchoCase {
        const wchar_t* cmdecho;
        bool programCall;
        bool shown;
    };
    const EchoCase cases[] = {
        {L"1", false, true}, {L"1", true, true}, {L"0", false, true}, {L"0", true, false},
    };
    for (const EchoCase& c : cases) {
        setVar(L"CMDECHO", c.cmdecho);
        setProgramCall(c.programCall);
        // The percent signs must come out unchanged, which shows that the message is not used as a
        // format string.
        echoMessage(L"\nline with 100% and %s kept");
        EXPECT_EQ(takeOutput(), c.shown ? L"\nline with 100% and %s kept" : L"")
            << "CMDECHO " << qvsim::toUtf8(c.cmdecho) << (c.programCall ? " in a program call" : "");
    }
    setProgramCall(false);
}

}  // namespace
