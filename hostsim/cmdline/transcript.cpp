// The transcript's lazy line break after an echoed answer.
#include "hostsim/cmdline/transcript.h"

#include "hostsim/base/console.h"
#include "hostsim/progress/progress.h"

namespace qvsim {

namespace {
bool g_breakPending = false;
}

void transcriptWrite(std::wstring_view text)
{
    if (text.empty())
        return;
    progressInterrupt();  // the transcript never holds the progress line
    if (g_breakPending) {
        g_breakPending = false;
        if (text.front() != L'\n')
            consoleWrite(std::wstring_view(L"\n"));
    }
    consoleWrite(text);
}

void transcriptEcho(std::wstring_view answer, bool alreadyShown)
{
    if (!alreadyShown && !answer.empty()) {
        progressInterrupt();
        g_breakPending = false;
        consoleWrite(answer);
    }
    g_breakPending = true;
}

bool transcriptBreakPending() { return g_breakPending; }

void resetTranscript() { g_breakPending = false; }

}  // namespace qvsim
