// Keyword lists of the input calls and how typed input matches them.
//
// A list is blank-separated keywords: the local names, then optionally a lone "_" and
// the global names in the same order (without "_" each keyword is its own global
// name; a local keyword with no global partner answers itself). The capital letters
// of a keyword are its abbreviation. Input matches a keyword, case-insensitively,
// when it is a prefix of the keyword that holds all of its capitals (the abbreviation,
// the whole word or anything between) or when it equals the capitals themselves; a
// keyword without capitals must be typed whole. Input with a leading "_" matches the
// global names by the same rule. The whole word wins, then the exact abbreviation, then
// any other accepted prefix; two different keywords in the best tier are ambiguous.
// Error contract: matching never fails; it answers
// a kind (Matched, Ambiguous, NoMatch).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

struct Keyword {
    std::wstring local;
    std::wstring global;
};

class KeywordList {
public:
    KeywordList() = default;
    explicit KeywordList(std::wstring_view spec);

    bool empty() const { return m_words.empty(); }
    const std::vector<Keyword>& words() const { return m_words; }

    struct Match {
        enum Kind { Matched, Ambiguous, NoMatch } kind = NoMatch;
        std::wstring global;  // the answer when Matched
    };
    Match match(std::wstring_view input) const;

private:
    std::vector<Keyword> m_words;
};

// True when `input` names `keyword` by the rule above.
bool keywordAccepts(std::wstring_view keyword, std::wstring_view input);

}  // namespace qvsim
