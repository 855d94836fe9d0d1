// qvutPrintf and qvedPrompt: module output onto the transcript.
#include <cstdarg>
#include <string>

#include "host/qved.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/cmdline/wide_format.h"

// Puts module text on the transcript. The formatting call answers the length of the formatted
// text, or 0 for a null format; the plain one writes its text unformatted and answers an error for
// null.
int qvutPrintf(const wchar_t* format, ...)
{
    if (!format)
        return 0;
    va_list args;
    va_start(args, format);
    const std::wstring text = qvsim::formatWide(format, args);
    va_end(args);
    qvsim::transcriptWrite(text);
    return static_cast<int>(text.size());
}

int qvedPrompt(const wchar_t* text)
{
    if (!text)
        return ResultError;
    qvsim::transcriptWrite(text);
    return ResultNormal;
}
