// Keyword matching: abbreviations, whole words and between, case, global names,
// ambiguity and refusals, over the module's own lists.
#include <gtest/gtest.h>

#include "hostsim/cmdline/keywords.h"

namespace {

using qvsim::KeywordList;
using Kind = KeywordList::Match::Kind;

struct Case {
    const wchar_t* list;
    const wchar_t* input;
    Kind kind;
    const wchar_t* answer;  // the global keyword when matched
};

const wchar_t kHeight[] = L"Paper Match Scale = _ Paper Match Scale =";
const wchar_t kJustify[] =
    L"Existing Left Center Middle Right TL TC TR ML MC MR BL BC BR _ Existing Left Center Middle Right "
    L"TL TC TR ML MC MR BL BC BR";
const wchar_t kLocalised[] = L"Papier Ausrichten _ Paper Match";

class KeywordMatching : public ::testing::TestWithParam<Case> {};

TEST_P(KeywordMatching, AnswersTheGlobalKeywordOrRefuses)
{
    const Case& c = GetParam();
    const KeywordList::Match m = KeywordList(c.list).match(c.input);
    EXPECT_EQ(m.kind, c.kind);
    if (c.kind == Kind::Matched) {
        EXPECT_EQ(m.global, c.answer);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeywordMatching,
    ::testing::Values(
        Case{kHeight, L"P", Kind::Matched, L"Paper"},              // abbreviation
        Case{kHeight, L"Paper", Kind::Matched, L"Paper"},          // whole word
        Case{kHeight, L"pap", Kind::Matched, L"Paper"},            // between, wrong case
        Case{kHeight, L"MATCH", Kind::Matched, L"Match"},          // whole, upper case
        Case{kHeight, L"=", Kind::Matched, L"="},                  // no capitals: typed whole
        Case{kHeight, L"s", Kind::Matched, L"Scale"},
        Case{kHeight, L"Papers", Kind::NoMatch, nullptr},          // longer than the word
        Case{kHeight, L"x", Kind::NoMatch, nullptr},
        Case{kHeight, L"_Match", Kind::Matched, L"Match"},         // global name
        Case{kHeight, L"_", Kind::NoMatch, nullptr},
        Case{kJustify, L"M", Kind::Matched, L"Middle"},            // not ML/MC/MR: their abbreviation is two letters
        Case{kJustify, L"mc", Kind::Matched, L"MC"},
        Case{kJustify, L"T", Kind::NoMatch, nullptr},              // TL/TC/TR need both capitals
        Case{kJustify, L"e", Kind::Matched, L"Existing"},
        Case{kJustify, L"Exist", Kind::Matched, L"Existing"},
        Case{kJustify, L"br", Kind::Matched, L"BR"},
        Case{kLocalised, L"a", Kind::Matched, L"Match"},           // local name answers the global one
        Case{kLocalised, L"Papier", Kind::Matched, L"Paper"},
        Case{kLocalised, L"_P", Kind::Matched, L"Paper"},          // "_" reads the global list
        Case{kLocalised, L"_A", Kind::NoMatch, nullptr},           // a local name is no global one
        Case{L"eXit Xray", L"x", Kind::Ambiguous, nullptr},        // two keywords abbreviated X
        Case{L"eXit Xray", L"ex", Kind::Matched, L"eXit"},         // capitals inside the word
        Case{L"eXit Xray", L"e", Kind::NoMatch, nullptr},          // stops before the capital
        Case{L"Left LEngth", L"LE", Kind::Matched, L"LEngth"},     // exact abbreviation beats a prefix
        Case{L"Left LEngth", L"lef", Kind::Matched, L"Left"},
        Case{L"Left LEngth", L"l", Kind::Matched, L"Left"},
        Case{L"Lx Ly", L"L", Kind::Ambiguous, nullptr},
        Case{L"Yes No _ Ja", L"_No", Kind::Matched, L"No"},        // a local keyword without a global partner
        Case{L"", L"P", Kind::NoMatch, nullptr}));

}  // namespace
