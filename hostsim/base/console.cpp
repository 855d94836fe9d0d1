// The transcript sink.
#include "hostsim/base/console.h"

#include <cstdio>

namespace qvsim {

namespace {
std::wstring* g_capture = nullptr;

}  // namespace

void setConsoleCapture(std::wstring* capture) { g_capture = capture; }

void consoleWrite(std::wstring_view text)
{
    if (g_capture) {
        g_capture->append(text);
        return;
    }
    const std::string utf8 = toUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

void consoleWrite(std::string_view utf8)
{
    if (g_capture) {
        g_capture->append(fromUtf8(utf8));
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

}  // namespace qvsim
