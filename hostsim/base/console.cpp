// The transcript sink.
#include "hostsim/base/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qvsim {

namespace {
// Sends each piece of transcript text through one path: control characters are escaped, the
// current line is noted, the observer is told, and then the text goes to the capture or to
// standard output. The settings, the current line and the first write failure are shared by the
// whole process and have no lock here. The capture is only pointed to, so it must outlive its use.
std::wstring* g_capture = nullptr;
ConsoleObserver g_observer = nullptr;
bool g_observerOnly = false;
std::wstring g_currentLine;  // what follows the last line break written
std::string g_writeFailure;  // the first failed write's reason

// Keeps the text after the last line break, bounded: a line longer than a screen
// holds many rows, and only its end is ever redrawn.
void noteWritten(std::wstring_view text)
{
    constexpr std::size_t kKept = 4096;
    const auto nl = text.rfind(L'\n');
    if (nl != std::wstring_view::npos) {
        // A line break starts the line afresh, while text without one continues it: "abc\nde" and
        // then "f" leave "def".
        g_currentLine.assign(text.substr(nl + 1));
    } else {
        g_currentLine.append(text);
    }
    if (g_currentLine.size() > kKept)
        g_currentLine.erase(0, g_currentLine.size() - kKept);
}

void writeOut(const char* data, std::size_t size)
{
    // Cleared first, so that an older error is not reported as this write's reason.
    errno = 0;
    // Standard output may be buffered, so a full disk may show only at the flush.
    const bool written = std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
    if (!written && g_writeFailure.empty())
        g_writeFailure = errno != 0 ? std::strerror(errno) : "a write failed";
}

bool isControl(wchar_t c) { return (c < 0x20 && c != L'\n' && c != L'\t') || (c >= 0x7f && c < 0xa0); }

bool hasControl(std::wstring_view text)
{
    for (wchar_t c : text)
        if (isControl(c))
            return true;
    return false;
}

}  // namespace

std::wstring printableText(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (!isControl(c)) {
            out += c;
        } else if (c < 0x20) {
            out += L'^';
            // Adding 0x40 gives the caret letter: ESC, 0x1B, becomes 0x5B, "[".
            out += static_cast<wchar_t>(c + 0x40);
        } else if (c == 0x7f) {
            out += L"^?";
        } else {
            static const wchar_t hex[] = L"0123456789ABCDEF";
            out += L"<U+00";
            // The two hex digits are the high and low half of the byte: 0x85 gives "8" and "5".
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
            out += L'>';
        }
    }
    return out;
}

std::string printableUtf8(std::string_view utf8) { return toUtf8(printableText(fromUtf8(utf8))); }

void setConsoleCapture(std::wstring* capture) { g_capture = capture; }

std::wstring_view consoleCurrentLine() { return g_currentLine; }

void setConsoleObserver(ConsoleObserver observer, bool instead)
{
    g_observer = observer;
    // Without an observer this stays false, so clearing the observer always gives standard output
    // its text back.
    g_observerOnly = observer && instead;
}

bool consoleShownElsewhere() { return g_observerOnly; }

void consoleWrite(std::wstring_view text)
{
    // Ordinary text is not copied. The escaped copy lives until the function ends, because the
    // view may point into it from here on.
    const std::wstring escaped = hasControl(text) ? printableText(text) : std::wstring();
    if (!escaped.empty())
        text = escaped;
    noteWritten(text);
    // The observer comes before the capture's early return, so it sees captured text too.
    if (g_observer)
        g_observer(text);
    if (g_capture) {
        g_capture->append(text);
        return;
    }
    if (g_observerOnly)
        return;
    const std::string utf8 = toUtf8(text);
    writeOut(utf8.data(), utf8.size());
}

void consoleWrite(std::string_view utf8) { consoleWrite(std::wstring_view(fromUtf8(utf8))); }

std::string consoleWriteFailure()
{
    errno = 0;
    // The stream's error flag also tells of failed writes to standard output that did not go
    // through writeOut.
    if (g_writeFailure.empty() && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        g_writeFailure = errno != 0 ? std::strerror(errno) : "a write failed";
    return g_writeFailure;
}

}  // namespace qvsim
