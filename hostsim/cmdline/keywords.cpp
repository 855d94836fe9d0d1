// Keyword list parsing and abbreviation matching.
#include "hostsim/cmdline/keywords.h"

#include <cwctype>
#include <sstream>

namespace qvsim {

namespace {

// Folds one character to one character, so the lengths compared in sameFolded stay valid.
wchar_t fold(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }

bool sameFolded(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

bool isCapital(wchar_t c) { return std::iswupper(static_cast<wint_t>(c)) != 0; }

std::vector<std::wstring> splitBlanks(std::wstring_view spec)
{
    std::vector<std::wstring> out;
    std::wstring word;
    for (wchar_t c : spec) {
        if (std::iswspace(static_cast<wint_t>(c))) {
            // Runs of blanks, and blanks at the start, add no empty words.
            if (!word.empty())
                out.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is collected.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        out.push_back(std::move(word));
    return out;
}

std::wstring capitalsOf(std::wstring_view keyword)
{
    std::wstring capitals;
    for (wchar_t c : keyword)
        if (isCapital(c))
            capitals += c;
    return capitals;
}

}  // namespace

// Accepts the capitals alone, or a prefix reaching at least through the last capital, in either
// case. "eXit" takes "x", "ex", "exi" and "exit", but not "e".
bool keywordAccepts(std::wstring_view keyword, std::wstring_view input)
{
    if (input.empty() || input.size() > keyword.size())
        return false;
    std::wstring capitals;
    std::size_t lastCapital = std::wstring_view::npos;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (isCapital(keyword[i])) {
            capitals += keyword[i];
            lastCapital = i;
        }
    }
    // Without capitals there is no abbreviation, and the whole word is required.
    if (lastCapital == std::wstring_view::npos)
        return sameFolded(keyword, input);
    if (sameFolded(capitals, input))
        return true;
    return input.size() > lastCapital && sameFolded(keyword.substr(0, input.size()), input);
}

// Words before a lone "_" are local names and those after it global names, paired by position: "Ja
// Nein _ Yes No" pairs Ja with Yes and Nein with No.
KeywordList::KeywordList(std::wstring_view spec)
{
    const std::vector<std::wstring> items = splitBlanks(spec);
    std::size_t split = items.size();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == L"_") {
            split = i;
            break;
        }
    // Each word starts as its own global name, which stands when the list has no "_" or too few
    // names after it.
    for (std::size_t i = 0; i < split; ++i)
        m_words.push_back({items[i], items[i]});
    if (split < items.size()) {
        for (std::size_t k = 0; split + 1 + k < items.size(); ++k) {
            const std::wstring& global = items[split + 1 + k];
            if (k < m_words.size())
                m_words[k].global = global;
            else
                m_words.push_back({global, global});  // a global name without a local one
        }
    }
}

// A leading "_" compares the input with the global names instead of the local ones; either way the
// answer carries the global name.
KeywordList::Match KeywordList::match(std::wstring_view input) const
{
    const bool global = !input.empty() && input.front() == L'_';
    if (global)
        input.remove_prefix(1);
    // A lone "_" is empty by now and matches nothing.
    if (input.empty())
        return {};
    // Tiers: the whole word, then the exact abbreviation, then any accepted prefix.
    std::vector<const Keyword*> tiers[3];
    // Each keyword goes only into the strongest tier it reaches.
    for (const Keyword& k : m_words) {
        const std::wstring& name = global ? k.global : k.local;
        if (sameFolded(name, input))
            tiers[0].push_back(&k);
        else if (!capitalsOf(name).empty() && sameFolded(capitalsOf(name), input))
            tiers[1].push_back(&k);
        else if (keywordAccepts(name, input))
            tiers[2].push_back(&k);
    }
    // The first tier with a hit decides, so a weaker match cannot make a stronger one ambiguous.
    // For "on", the word "ON" wins over "ONe", which matches only by its capitals. "O" against
    // "Open" and "Off" hits two in the same tier and is ambiguous.
    for (const auto& hits : tiers) {
        if (hits.empty())
            continue;
        // The same keyword listed twice is still one answer.
        for (const Keyword* h : hits)
            if (h->global != hits.front()->global)
                return {Match::Ambiguous, {}};
        return {Match::Matched, hits.front()->global};
    }
    return {};
}

}  // namespace qvsim
