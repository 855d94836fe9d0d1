// The one-shot arming of input calls and the last keyword read.
#include "hostsim/cmdline/arming.h"

#include <algorithm>

namespace qvsim {

namespace {
// Keeps what the next input call was armed with, the keywords its prompt offers and the last
// keyword read. Arming is handed over once, then reset, while the prompt's copy stays until the
// next call or a clearing.
Arming g_armed;
KeywordList g_promptKeywords;
std::wstring g_lastKeyword;
bool g_haveKeyword = false;
}  // namespace

void armNextInput(int flags, const wchar_t* keywords)
{
    g_armed.flags = flags;
    g_armed.keywords = KeywordList(keywords ? std::wstring_view(keywords) : std::wstring_view());
}

Arming takeArming()
{
    Arming a = std::move(g_armed);
    // The move alone would leave the flags set, and the next call would inherit them.
    g_armed = Arming{};
    g_promptKeywords = a.keywords;
    return a;
}

const KeywordList& promptKeywords() { return g_promptKeywords; }

void clearPromptKeywords() { g_promptKeywords = KeywordList(); }

void setLastKeyword(std::wstring keyword)
{
    g_lastKeyword = std::move(keyword);
    // A separate flag tells an empty keyword from none.
    g_haveKeyword = true;
}

const std::wstring& lastKeyword() { return g_lastKeyword; }
bool haveLastKeyword() { return g_haveKeyword; }

void clearLastKeyword()
{
    g_lastKeyword.clear();
    g_haveKeyword = false;
}

bool copyToBuffer(const std::wstring& text, wchar_t* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return false;
    // One place is kept for the terminator: "Window" in a buffer of 4 becomes "Win".
    const std::size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = L'\0';
    return true;
}

}  // namespace qvsim
