// What qvedInitGet arms for the next input call, and the keyword that call last read.
// Error contract: none of these fail.
#pragma once

#include <string>

#include "hostsim/cmdline/keywords.h"

namespace qvsim {

enum InputFlags : int {
    kNoEmpty = 1,
    kNoZero = 2,
    kNoNegative = 4,
};

struct Arming {
    int flags = 0;
    KeywordList keywords;
};

void armNextInput(int flags, const wchar_t* keywords);
// Hands the arming to the input call that starts now; the next call starts unarmed.
Arming takeArming();
// The keywords of the input call that took the arming last: what the waiting prompt
// accepts, for a terminal that completes them. The idle prompt clears them.
const KeywordList& promptKeywords();
void clearPromptKeywords();

// The keyword (its global name) that the last input call answered with.
void setLastKeyword(std::wstring keyword);
const std::wstring& lastKeyword();
bool haveLastKeyword();
void clearLastKeyword();

// Copies text into a caller's buffer of `size` characters, cut and terminated.
// False when there is no room even for the terminator.
bool copyToBuffer(const std::wstring& text, wchar_t* buffer, std::size_t size);

}  // namespace qvsim
