// The RENDER host command: its arguments read into options, and the line it answers.
#include <cwctype>
#include <string>
#include <vector>

#include "hostsim/base/console.h"
#include "hostsim/render/render_svg.h"
#include "hostsim/base/text.h"

namespace qvsim {
namespace {

// Reads the argument text of RENDER, has the picture written, and words the answer. splitWords
// cuts the text into words, the first being the file name; the rest are matched without regard to
// case and fill a RenderOptions, with parseCount reading the optional number after BEFOREAFTER.
// Bad arguments return before anything is drawn. After drawing, the count of commands really gone
// back decides how the answer is phrased.
const wchar_t* const kUsage = L"RENDER file.svg [BOXES|NOBOXES] [BEFOREAFTER [n|ALL]]";

// Blank-separated words; a word may be quoted ("...") to hold blanks. False for an
// unclosed quote.
bool splitWords(const std::wstring& args, std::vector<std::wstring>& words)
{
    std::size_t i = 0;
    while (i < args.size()) {
        if (std::iswspace(static_cast<std::wint_t>(args[i]))) {
            ++i;
            continue;
        }
        // A quote opens a quoted word only at the start of a word: `a"b c"` gives `a"b` and `c"`,
        // while `""` gives an empty word.
        if (args[i] == L'"') {
            const std::size_t close = args.find(L'"', i + 1);
            if (close == std::wstring::npos)
                return false;
            words.push_back(args.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        std::size_t end = i;
        while (end < args.size() && !std::iswspace(static_cast<std::wint_t>(args[end])))
            ++end;
        words.push_back(args.substr(i, end - i));
        i = end;
    }
    return true;
}

// A count of commands: digits only, 1 to 1000000.
bool parseCount(const std::wstring& word, std::size_t& count)
{
    // Seven digits are enough for 1000000, and the limit keeps the sum below from overflowing. On
    // failure count is left untouched, so the caller's default survives.
    if (word.empty() || word.size() > 7)
        return false;
    std::size_t n = 0;
    for (wchar_t c : word) {
        if (c < L'0' || c > L'9')
            return false;
        n = n * 10 + static_cast<std::size_t>(c - L'0');
    }
    if (n < 1 || n > 1000000)
        return false;
    count = n;
    return true;
}

std::wstring commandsText(std::size_t n) { return n == 1 ? L"the last command" : L"the last " + std::to_wstring(n) + L" commands"; }

}  // namespace

bool renderCommand(const Document& doc, const std::wstring& args, std::wstring& message)
{
    std::vector<std::wstring> words;
    if (!splitWords(args, words)) {
        message = L"RENDER: a quote is not closed. " + std::wstring(kUsage);
        return false;
    }
    // An empty first word comes from a quoted empty name.
    if (words.empty() || words.front().empty()) {
        message = L"RENDER needs a file name: " + std::wstring(kUsage);
        return false;
    }
    RenderOptions options;
    // Stays 1 when BEFOREAFTER has no number after it.
    std::size_t asked = 1;
    bool allCommands = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::wstring w = upper(words[i]);
        if (w == L"BOXES") {
            options.textBoxes = options.justificationPoints = true;
        } else if (w == L"NOBOXES") {
            options.textBoxes = options.justificationPoints = false;
        } else if (w == L"BEFOREAFTER") {
            options.beforeAfter = true;
            if (i + 1 < words.size()) {
                const std::wstring next = upper(words[i + 1]);
                if (next == L"ALL") {
                    allCommands = true;
                    ++i;
                } else if (parseCount(next, asked)) {
                    // Steps over the number so that the loop does not read it as an option.
                    ++i;
                } else if (!next.empty() && next[0] >= L'0' && next[0] <= L'9') {
                    // A word starting with a digit, such as "0" or "12x", is meant as a count and
                    // refused here. Other words, as in `BEFOREAFTER NOBOXES`, are left for the
                    // next pass.
                    message = L"RENDER: \"" + words[i + 1] + L"\" is no number of commands (1 or more). " + kUsage;
                    return false;
                }
            }
        } else {
            message = L"RENDER: unknown option \"" + words[i] + L"\". " + kUsage;
            return false;
        }
    }
    options.commandsBack = allCommands ? RenderOptions::kAllCommands : asked;

    const std::string path = toUtf8(words.front());
    std::string error;
    std::size_t used = 0;
    if (!renderDrawingSvg(doc, path, options, error, &used)) {
        message = L"Cannot render: " + fromUtf8(error);
        return false;
    }
    message = L"Picture written to " + words.front();
    if (options.beforeAfter) {
        // With 5 asked and 3 recorded, used is 3 and the answer reads "the last 3 commands (all
        // that were recorded)".
        if (used == 0)
            message += L": no command has run in this drawing, so before and after are the same";
        else if (allCommands || used < asked)
            message += L": before and after " + commandsText(used) + L" (all that were recorded)";
        else
            message += L": before and after " + commandsText(used);
    }
    message += L".";
    return true;
}

}  // namespace qvsim
