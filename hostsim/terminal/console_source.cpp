// Windows: the console edits the line itself and shows what is typed. Read as UTF-16
// from the console, whatever its code page. Ctrl-Z then Enter ends input.
#include "hostsim/terminal/terminal_source.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "hostsim/progress/interrupt.h"
#include "hostsim/terminal/terminal_signals.h"

namespace qvsim {

namespace {

class ConsoleSource final : public LineSource {
public:
    Raw next(std::wstring_view) override
    {
        HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        std::wstring line;
        wchar_t c = 0;
        DWORD got = 0;
        while (ReadConsoleW(in, &c, 1, &got, nullptr) && got == 1) {
            if (c == L'\n')
                return line.rfind(L'\x1a', 0) == 0 ? Raw{Raw::EndKey, {}} : Raw{Raw::Text, line};
            if (c != L'\r')
                line += c;
        }
        if (takeInterrupt())
            return {Raw::Cancel, {}};
        return line.empty() ? Raw{Raw::End, {}} : Raw{Raw::Text, line};
    }
    bool isScript() const override { return false; }
    bool showsTyping() const override { return true; }
};

}  // namespace

// Both ends a console: the console shows what is typed, so output that is not the
// console would lack the answers.
bool standardInputIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) && GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

std::unique_ptr<LineSource> makeTerminalSource(TerminalOptions)
{
    installTerminalSignals();
    return std::make_unique<ConsoleSource>();
}

}  // namespace qvsim
