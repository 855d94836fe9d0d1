// Where the host's command-line output goes: standard output, or a test's capture.
#pragma once

#include <string>
#include <string_view>

#include "hostsim/base/utf8.h"

namespace qvsim {

// Writes text to the transcript (converted to UTF-8 at the edge).
void consoleWrite(std::wstring_view text);
void consoleWrite(std::string_view utf8);

// While a capture is set, output is appended to it instead of going to stdout.
void setConsoleCapture(std::wstring* capture);

// The text written since the last line break: what the screen's last line shows, for
// a line editor that draws it again.
std::wstring_view consoleCurrentLine();

// A front end that shows the transcript elsewhere (a browser) sees every piece of
// output; null for none. Called on the thread that writes. With `instead`, standard
// output gets nothing meanwhile: nobody may be reading it, and a full pipe would
// stop the host.
using ConsoleObserver = void (*)(std::wstring_view text);
void setConsoleObserver(ConsoleObserver observer, bool instead = false);
// True while the transcript goes to such a front end instead of standard output.
bool consoleShownElsewhere();

// Why standard output could not be written ("" while every write went through, also
// those of the line editor and the progress display): a transcript that did not reach
// its file must not end the program as a success.
std::string consoleWriteFailure();

// Text as it may reach a terminal: control characters other than line breaks and
// tabs (C0, DEL, C1), which a drawing's text or a script line could carry and which a
// terminal would act on, are shown in caret notation (ESC as "^[", DEL as "^?") or as
// <U+0085>. Everything written to the transcript passes through it.
std::wstring printableText(std::wstring_view text);
std::string printableUtf8(std::string_view utf8);

}  // namespace qvsim
