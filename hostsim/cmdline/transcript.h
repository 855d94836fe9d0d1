// The command-line transcript: prompts, echoed answers and messages, with the line
// state that keeps an answered prompt from being followed by an empty line.
//
// Rule: an echoed answer ends its line, but that line break is written lazily by the
// next output: output that starts with "\n" supplies the break itself; output that
// does not gets one inserted. So "Select objects: ALL" + "\n5 found" reads as two
// lines, never three, and a message that forgets its leading "\n" still starts on a
// line of its own. Errors: none (writing the transcript cannot fail).
#pragma once

#include <string_view>

namespace qvsim {

// Writes host output (prompts, messages) to the transcript.
void transcriptWrite(std::wstring_view text);
// Records the answer to a prompt: writes it (unless the terminal already shows it)
// and leaves its line break pending.
void transcriptEcho(std::wstring_view answer, bool alreadyShown);
// True while an echoed answer's line break is still pending.
bool transcriptBreakPending();
// Forgets the pending break (a fresh session or test).
void resetTranscript();

}  // namespace qvsim
