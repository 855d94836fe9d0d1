// The transcript sink.
#include "hostsim/base/console.h"

#include <cstdio>

namespace qvsim {

namespace {
std::wstring* g_capture = nullptr;
ConsoleObserver g_observer = nullptr;
bool g_observerOnly = false;
std::wstring g_currentLine;  // what follows the last line break written

// Keeps the text after the last line break, bounded: a line longer than a screen
// holds many rows, and only its end is ever redrawn.
void noteWritten(std::wstring_view text)
{
    constexpr std::size_t kKept = 4096;
    const auto nl = text.rfind(L'\n');
    if (nl != std::wstring_view::npos) {
        g_currentLine.assign(text.substr(nl + 1));
    } else {
        g_currentLine.append(text);
    }
    if (g_currentLine.size() > kKept)
        g_currentLine.erase(0, g_currentLine.size() - kKept);
}

}  // namespace

void setConsoleCapture(std::wstring* capture) { g_capture = capture; }

std::wstring_view consoleCurrentLine() { return g_currentLine; }

void setConsoleObserver(ConsoleObserver observer, bool instead)
{
    g_observer = observer;
    g_observerOnly = observer && instead;
}

void consoleWrite(std::wstring_view text)
{
    noteWritten(text);
    if (g_observer)
        g_observer(text);
    if (g_capture) {
        g_capture->append(text);
        return;
    }
    if (g_observerOnly)
        return;
    const std::string utf8 = toUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

void consoleWrite(std::string_view utf8)
{
    noteWritten(fromUtf8(utf8));
    if (g_observer)
        g_observer(fromUtf8(utf8));
    if (g_capture) {
        g_capture->append(fromUtf8(utf8));
        return;
    }
    if (g_observerOnly)
        return;
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

}  // namespace qvsim
