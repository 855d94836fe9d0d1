// Tab completion of the word before the cursor: command names at the idle prompt, the
// waiting prompt's keywords elsewhere. Matching ignores case, as the command line does.
// Errors: none; no candidate answers an empty completion.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

struct Completion {
    std::wstring replacement;          // the word to put in place of the typed one
    std::vector<std::wstring> choices; // every candidate that fits, when several do
    bool found() const { return !replacement.empty() || !choices.empty(); }
};

// Completes `word` from `candidates`: one fit gives that candidate; several give their
// longest common beginning (in the first one's spelling) and the list.
Completion completeWord(std::wstring_view word, const std::vector<std::wstring>& candidates);

}  // namespace qvsim
