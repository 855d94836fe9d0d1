// The interactive terminal's line editor: raw mode only while a line is read.
#include "hostsim/cmdline/line_editor.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "hostsim/base/console.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <termios.h>
#  include <unistd.h>
#endif

namespace qvsim {

namespace {

#if !defined(_WIN32)

// Reads one line at a time from the terminal for the input calls. On POSIX systems a key loop
// holds the line, the cursor and the history itself: each read enters raw mode, turns bytes into
// edits, repaints after a key that does not end the line, and gives the old mode back on return.
// The history outlives a read, while line and cursor start afresh. If raw mode cannot be entered,
// the same source reads a plain line instead. On Windows the console does the editing and the code
// just collects its characters.
void writeOut(const std::string& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// Puts the terminal in raw mode for its lifetime and restores it afterwards.
class RawMode {
public:
    // When descriptor 0 is not a terminal tcgetattr fails and m_ok stays false, so the destructor
    // does not write the zeroed m_saved back and next() falls back to plainLine().
    RawMode()
    {
        if (::tcgetattr(0, &m_saved) != 0)
            return;
        termios raw = m_saved;
        // Without ICANON bytes arrive before Enter; without ECHO redraw() is the one that shows
        // them; without ISIG Ctrl-C comes in as byte 3, which next() turns into a Cancel instead
        // of a signal.
        raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG | IEXTEN));
        // With ICRNL off Enter arrives as '\r', which is why next() accepts both line ends. ISTRIP
        // would cut the eighth bit and ruin UTF-8 input; IXON would swallow Ctrl-S and Ctrl-Q.
        raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | ISTRIP));
        // A read blocks until one byte is there and has no timeout, so a result of 0 can be taken
        // as the end of input.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        m_ok = ::tcsetattr(0, TCSAFLUSH, &raw) == 0;
    }
    ~RawMode()
    {
        if (m_ok)
            ::tcsetattr(0, TCSAFLUSH, &m_saved);
    }
    bool ok() const { return m_ok; }

private:
    termios m_saved{};
    bool m_ok = false;
};

// -1 at the end of input.
int readByte()
{
    unsigned char c = 0;
    for (;;) {
        const ssize_t n = ::read(0, &c, 1);
        if (n == 1)
            return c;
        if (n == 0)
            return -1;
        // A signal, such as the one for a resized window, can interrupt the read without input
        // having ended, so that case tries again.
        if (errno != EINTR)
            return -1;
    }
}

class TerminalSource final : public LineSource {
public:
    Raw next(std::wstring_view promptTail) override
    {
        // Lives until next() returns, so every return below also restores the terminal.
        RawMode raw;
        if (!raw.ok())
            return plainLine();
        m_line.clear();
        m_cursor = 0;
        // One past the newest entry stands for the line being typed; the first Up then lands on
        // the newest entry.
        m_historyAt = m_history.size();
        m_promptTail = toUtf8(promptTail);
        for (;;) {
            const int c = readByte();
            if (c < 0) {
                writeOut("\r\n");
                return {Raw::End, {}};
            }
            switch (c) {
            case '\r':
            case '\n':
                // Empty lines are not kept, nor is a line equal to the newest entry; an older
                // duplicate is stored again.
                if (!m_line.empty() && (m_history.empty() || m_history.back() != m_line))
                    m_history.push_back(m_line);
                return {Raw::Text, m_line};
            case 3:  // Ctrl-C
                writeOut("^C");
                return {Raw::Cancel, {}};
            case 4:  // Ctrl-D
                if (m_line.empty()) {
                    writeOut("\r\n");
                    return {Raw::End, {}};
                }
                // With text on the line Ctrl-D acts as Delete; at the end of the line erase()
                // finds nothing and leaves it unchanged.
                erase(m_cursor);
                break;
            case 1: m_cursor = 0; break;                // Ctrl-A
            case 5: m_cursor = m_line.size(); break;    // Ctrl-E
            case 21: m_line.clear(); m_cursor = 0; break;  // Ctrl-U
            case 127:
            case 8:
                // The cursor steps back first, so the character before it goes. The test keeps the
                // unsigned index from wrapping below 0.
                if (m_cursor > 0)
                    erase(--m_cursor);
                break;
            case 27:
                escapeSequence();
                break;
            default:
                // Control bytes without a case above are dropped. Bytes from 0x80 up pass, since
                // they begin a multi-byte character.
                if (c >= 0x20)
                    insert(decodeFrom(static_cast<unsigned char>(c)));
                break;
            }
            redraw();
        }
    }
    bool isScript() const override { return false; }
    bool showsTyping() const override { return true; }

private:
    Raw plainLine()
    {
        std::string line;
        int c;
        while ((c = readByte()) >= 0 && c != '\n')
            line += static_cast<char>(c);
        // A last line without a newline is still answered as text; the end is reported when
        // nothing was read before it.
        if (c < 0 && line.empty())
            return {Raw::End, {}};
        return {Raw::Text, fromUtf8(line)};
    }

    // One character from its first UTF-8 byte and the bytes after it.
    std::wstring decodeFrom(unsigned char first)
    {
        std::string bytes(1, static_cast<char>(first));
        // The first byte tells how many follow: 0xE2, which begins the three bytes E2 82 AC of the
        // euro sign, gives 2. They must be read here, or the key loop would take each for a key of
        // its own.
        const int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
        for (int i = 0; i < more; ++i) {
            const int b = readByte();
            if (b < 0)
                break;
            bytes += static_cast<char>(b);
        }
        return fromUtf8(bytes);
    }

    void escapeSequence()
    {
        // Reads the rest of a key after ESC: "[" or "O", optional digits, then a final byte.
        // Delete sends ESC [ 3 ~, so digits is "3" when the switch sees '~'; Up sends ESC [ A with
        // no digits.
        const int a = readByte();
        if (a != '[' && a != 'O')
            return;
        int b = readByte();
        std::string digits;
        while (b >= '0' && b <= '9') {
            digits += static_cast<char>(b);
            b = readByte();
        }
        switch (b) {
        case 'A': recall(-1); break;
        case 'B': recall(+1); break;
        case 'C': if (m_cursor < m_line.size()) ++m_cursor; break;
        case 'D': if (m_cursor > 0) --m_cursor; break;
        case 'H': m_cursor = 0; break;
        case 'F': m_cursor = m_line.size(); break;
        case '~':
            if (digits == "3")
                erase(m_cursor);
            else if (digits == "1" || digits == "7")
                m_cursor = 0;
            else if (digits == "4" || digits == "8")
                m_cursor = m_line.size();
            break;
        default: break;
        }
    }

    void recall(int step)
    {
        if (m_history.empty())
            return;
        if (step < 0 && m_historyAt > 0)
            --m_historyAt;
        else if (step > 0 && m_historyAt < m_history.size())
            ++m_historyAt;
        // With entries a and b the index starts at 2: Up shows b (1), then a (0), and a further Up
        // stays there. Down past b returns to 2, which is an empty line; text typed before the
        // walk is not kept.
        m_line = m_historyAt < m_history.size() ? m_history[m_historyAt] : std::wstring();
        m_cursor = m_line.size();
    }

    void insert(const std::wstring& text)
    {
        m_line.insert(m_cursor, text);
        m_cursor += text.size();
    }

    void erase(std::size_t at)
    {
        if (at < m_line.size())
            m_line.erase(at, 1);
    }

    // Rewrites the prompt's last line and the text, then puts the cursor in place.
    void redraw()
    {
        // Starts at column 0 and paints over the old text; the closing erase sequence removes what
        // is left of a longer earlier line.
        std::string out = "\r" + m_promptTail + toUtf8(m_line) + "\x1b[K";
        const std::size_t back = m_line.size() - m_cursor;
        // Painting leaves the cursor after the text: "line" with the cursor at 1 moves back 3.
        // Zero is skipped because terminals take a count of 0 as 1.
        if (back > 0)
            out += "\x1b[" + std::to_string(back) + "D";
        writeOut(out);
    }

    std::wstring m_line;
    // Index into m_line from 0 to its size; text is inserted before it.
    std::size_t m_cursor = 0;
    std::vector<std::wstring> m_history;
    // From 0 to m_history.size(), the upper end meaning no entry is recalled.
    std::size_t m_historyAt = 0;
    std::string m_promptTail;
};

#else

// Windows: no raw mode; the console edits the line itself and shows what is typed. Read
// as UTF-16 from the console, whatever its code page. Ctrl-Z then Enter ends input.
class ConsoleSource final : public LineSource {
public:
    Raw next(std::wstring_view) override
    {
        HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        std::wstring line;
        wchar_t c = 0;
        DWORD got = 0;
        while (ReadConsoleW(in, &c, 1, &got, nullptr) && got == 1) {
            // Ctrl-Z counts as the end just at the start of a line; elsewhere it stays in the
            // text.
            if (c == L'\n')
                return line.rfind(L'\x1a', 0) == 0 ? Raw{Raw::End, {}} : Raw{Raw::Text, line};
            if (c != L'\r')
                line += c;
        }
        // The read failed or ended: characters already gathered are answered as a last line, and
        // the end is reported when there are none.
        return line.empty() ? Raw{Raw::End, {}} : Raw{Raw::Text, line};
    }
    bool isScript() const override { return false; }
    bool showsTyping() const override { return true; }
};

#endif

}  // namespace

std::unique_ptr<LineSource> makeTerminalSource()
{
#if !defined(_WIN32)
    return std::make_unique<TerminalSource>();
#else
    return std::make_unique<ConsoleSource>();
#endif
}

}  // namespace qvsim
