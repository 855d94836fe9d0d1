// Completing a word from a list of names, case-insensitively.
#include "hostsim/terminal/completion.h"

#include <algorithm>
#include <cwctype>

namespace qvsim {

namespace {

// towupper folds one wchar_t at a time by the current LC_CTYPE locale, so which letters beyond
// ASCII match depends on that locale.
bool sameLetter(wchar_t a, wchar_t b)
{
    return std::towupper(static_cast<std::wint_t>(a)) == std::towupper(static_cast<std::wint_t>(b));
}

// The length test must come first, because std::equal reads as many characters of `s` as `prefix`
// has. An empty prefix fits everything.
bool startsWith(std::wstring_view s, std::wstring_view prefix)
{
    return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin(), sameLetter);
}

std::wstring upper(std::wstring_view s)
{
    std::wstring u(s);
    for (wchar_t& c : u)
        c = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
    return u;
}

}  // namespace

Completion completeWord(std::wstring_view word, const std::vector<std::wstring>& candidates)
{
    std::vector<std::wstring> fits;
    for (const std::wstring& c : candidates) {
        if (c.empty() || !startsWith(c, word))
            continue;
        // Names that differ only in case count once, in the spelling that comes first in
        // `candidates`.
        const bool seen = std::any_of(fits.begin(), fits.end(),
                                      [&](const std::wstring& f) { return upper(f) == upper(c); });
        if (!seen)
            fits.push_back(c);
    }
    Completion out;
    if (fits.empty())
        return out;
    std::sort(fits.begin(), fits.end(), [](const std::wstring& a, const std::wstring& b) { return upper(a) < upper(b); });
    // `common` only shrinks: for LINE and LIST it starts at 4, stays 4 against LINE itself, and
    // drops to 2 at N against S, giving "LI". A single fit keeps its full length.
    std::size_t common = fits.front().size();
    for (const std::wstring& f : fits) {
        std::size_t n = 0;
        while (n < common && n < f.size() && sameLetter(f[n], fits.front()[n]))
            ++n;
        common = n;
    }
    out.replacement = fits.front().substr(0, common);
    if (fits.size() > 1)
        out.choices = std::move(fits);
    return out;
}

}  // namespace qvsim
