// The interactive terminal's line editor, on libedit. The editor never sees the raw
// bytes: keys are decoded here (escape sequences read whole, a lone Esc told apart by
// a short wait) and handed to libedit as the control characters bound below, so that
// what each key does is decided in one table.
#include "hostsim/terminal/terminal_source.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <histedit.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "hostsim/base/console.h"
#include "hostsim/base/user_state.h"
#include "hostsim/base/utf8.h"
#include "hostsim/cmdline/arming.h"
#include "hostsim/progress/interrupt.h"
#include "hostsim/terminal/completion.h"
#include "hostsim/terminal/history_file.h"
#include "hostsim/terminal/key_decoder.h"
#include "hostsim/terminal/terminal_signals.h"

namespace qvsim {

namespace {

// What the decoded keys become for libedit: its own bindings, and four of ours.
constexpr wchar_t kToStart = 0x01, kLeft = 0x02, kDeleteNext = 0x04, kToEnd = 0x05, kRight = 0x06,
                  kDeletePrev = 0x08, kTab = 0x09, kKillToEnd = 0x0B, kRedraw = 0x0C, kDown = 0x0E,
                  kUp = 0x10, kKillLine = 0x15, kDeleteWord = 0x17;
constexpr wchar_t kShowNote = 0x1A, kAccept = 0x1C, kShowCancel = 0x1D, kRedisplay = 0x1E, kHelp = 0x1F;

const std::wstring_view kIdleTail = L"Command: ";

// Standard input, read in blocks: what a paste or typing ahead brings beyond the
// current line waits here for the next one.
class TerminalBytes final : public ByteSource {
public:
    int next(int timeoutMs) override
    {
        for (;;) {
            if (m_at < m_size)
                return m_buffer[m_at++];
            pollfd p{STDIN_FILENO, POLLIN, 0};
            const int ready = ::poll(&p, 1, timeoutMs);
            if (ready == 0)
                return kTimeout;
            if (ready < 0)
                return errno == EINTR ? kSignal : kEnd;
            const ssize_t n = ::read(STDIN_FILENO, m_buffer, sizeof m_buffer);
            if (n == 0)
                return kEnd;
            if (n < 0) {
                if (errno == EINTR)
                    return kSignal;
                if (errno == EAGAIN)
                    continue;
                return kEnd;
            }
            m_at = 0;
            m_size = static_cast<std::size_t>(n);
        }
    }

private:
    unsigned char m_buffer[4096];
    std::size_t m_at = 0;
    std::size_t m_size = 0;
};

// libedit reads the display width of characters through the C library: it needs a
// UTF-8 character type, whatever the user's locale says about numbers or messages.
void useUtf8CharacterType()
{
    std::setlocale(LC_CTYPE, "");
    if (MB_CUR_MAX == 1)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string joined(const std::vector<std::wstring>& words, const wchar_t* between)
{
    std::wstring out;
    for (const std::wstring& w : words)
        out += (out.empty() ? L"" : between) + w;
    return toUtf8(out);
}

class EditorSource final : public LineSource {
public:
    EditorSource(TerminalOptions options, FILE* screen, bool screenIsOutput)
        : m_options(std::move(options)), m_screen(screen), m_screenIsOutput(screenIsOutput)
    {
        m_history = history_winit();
        HistEventW ev;
        history_w(m_history, &ev, H_SETSIZE, 1000);
        history_w(m_history, &ev, H_SETUNIQUE, 1);
        if (!m_options.historyFile.empty())
            history_w(m_history, &ev, H_LOAD, m_options.historyFile.c_str());

        m_el = el_init("qvhost", stdin, screen, screen);
        if (!m_el)
            return;  // plain lines: see next
        el_wset(m_el, EL_CLIENTDATA, this);
        el_wset(m_el, EL_EDITOR, L"emacs");
        el_wset(m_el, EL_SIGNAL, 0);
        // Ctrl-C is a key while a line is edited (a cancel), a signal only while the
        // host works.
        el_wset(m_el, EL_SETTY, L"-d", L"-isig", nullptr);
        el_wset(m_el, EL_HIST, history_w, m_history);
        el_wset(m_el, EL_PROMPT, &EditorSource::prompt);
        el_wset(m_el, EL_GETCFN, &EditorSource::readChar);
        bindKeys();
    }

    ~EditorSource() override
    {
        if (m_el)
            el_end(m_el);
        history_wend(m_history);
        if (m_screen != stdout)
            std::fclose(m_screen);
    }

    Raw next(std::wstring_view promptTail) override
    {
        // The editor draws the screen's whole last line: the prompt's end, and whatever
        // a prompt without a line break of its own follows.
        m_prompt.assign(consoleCurrentLine());
        m_promptTail.assign(promptTail);
        if (!m_screenIsOutput)
            m_prompt += m_promptTail;
        m_action = Action::Accept;
        m_lineEnded = false;
        if (!m_el)
            return plainLine();
        if (!m_screenIsOutput)
            waitForOutputShown();
        else
            std::fflush(stdout);
        // The transcript has written the prompt: the editor draws its last line again,
        // from where that line starts (it may have wrapped), with the text after it.
        std::string toStart = "\r";
        if (m_screenIsOutput) {
            const int width = displayWidth(m_prompt);
            const int columns = screenColumns();
            // A line that fills its last row exactly leaves the cursor on that row.
            const int rows = width > 0 && width % columns == 0 ? width / columns - 1 : width / columns;
            if (rows > 0)
                toStart += "\x1b[" + std::to_string(rows) + "A";
        }
        show(toStart);
        std::wstring text;
        for (;;) {
            el_resize(m_el);
            m_action = Action::Accept;
            m_lineEnded = false;
            int count = 0;
            const wchar_t* got = el_wgets(m_el, &count);
            if (!got && !m_lineEnded)
                return {Raw::End, {}};  // the terminal is gone (libedit answers an empty line as null too)
            text = got ? std::wstring(got, static_cast<std::size_t>(count)) : std::wstring();
            while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
                text.pop_back();
            if (m_action != Action::Reprompt)
                break;
            // A note went below the line: prompt and text start again under it.
            el_wpush(m_el, text.c_str());
        }
        if (!m_screenIsOutput)
            eraseDrawnLine(text);
        switch (m_action) {
        case Action::Cancel: return {Raw::Cancel, {}};
        case Action::EndKey: return {Raw::EndKey, {}};
        case Action::Accept:
        case Action::Reprompt: break;
        }
        remember(text);
        return {Raw::Text, text};
    }

    bool isScript() const override { return false; }
    bool showsTyping() const override { return m_screenIsOutput; }
    bool drawsPromptTail() const override { return m_el && !m_screenIsOutput; }

private:
    // Reprompt: a note (F1, a list of completions) was shown; the line goes on below it.
    enum class Action { Accept, Cancel, EndKey, Reprompt };

    static EditorSource* self(EditLine* el)
    {
        void* data = nullptr;
        el_wget(el, EL_CLIENTDATA, &data);
        return static_cast<EditorSource*>(data);
    }

    static wchar_t* prompt(EditLine* el) { return self(el)->m_prompt.data(); }

    static int readChar(EditLine* el, wchar_t* out) { return self(el)->nextChar(out); }

    void bindKeys()
    {
        struct Binding {
            wchar_t key;
            const wchar_t* function;
        };
        static const Binding kBindings[] = {
            {kToStart, L"ed-move-to-beg"},    {kLeft, L"ed-prev-char"},
            {kDeleteNext, L"ed-delete-next-char"}, {kToEnd, L"ed-move-to-end"},
            {kRight, L"ed-next-char"},        {kDeletePrev, L"ed-delete-prev-char"},
            {kKillToEnd, L"ed-kill-line"},    {kRedraw, L"ed-clear-screen"},
            {kDown, L"ed-next-history"},      {kUp, L"ed-prev-history"},
            {kKillLine, L"em-kill-line"},     {kDeleteWord, L"ed-delete-prev-word"},
            {kRedisplay, L"ed-redisplay"},
        };
        for (const Binding& b : kBindings)
            bind(b.key, b.function);
        addFunction(L"qv-accept", &EditorSource::onAccept, kAccept);
        addFunction(L"qv-show-cancel", &EditorSource::onShowCancel, kShowCancel);
        addFunction(L"qv-help", &EditorSource::onHelp, kHelp);
        addFunction(L"qv-show-note", &EditorSource::onShowNote, kShowNote);
        addFunction(L"qv-complete", &EditorSource::onComplete, kTab);
        // The upper half of the first 256 characters is text, not Meta keys.
        for (wchar_t c = 0xA0; c <= 0xFF; ++c)
            bind(c, L"ed-insert");
    }

    void bind(wchar_t key, const wchar_t* function)
    {
        const wchar_t keyText[2] = {key, 0};
        el_wset(m_el, EL_BIND, keyText, function, nullptr);
    }

    void addFunction(const wchar_t* name, unsigned char (*fn)(EditLine*, int), wchar_t key)
    {
        el_wset(m_el, EL_ADDFN, name, name, fn);
        bind(key, name);
    }

    // Without an editor: a line as the terminal's own line discipline gives it.
    Raw plainLine()
    {
        std::string line;
        for (;;) {
            const int b = m_bytes.next(-1);
            if (b == ByteSource::kSignal) {
                if (takeInterrupt())
                    return {Raw::Cancel, {}};
                continue;
            }
            if (b < 0)
                return line.empty() ? Raw{Raw::End, {}} : Raw{Raw::Text, fromUtf8(line)};
            if (b == '\n')
                return {Raw::Text, fromUtf8(line)};
            line += static_cast<char>(b);
        }
    }

    bool lineEmpty() const
    {
        const LineInfoW* li = el_wline(m_el);
        return li->lastchar == li->buffer;
    }

    int nextChar(wchar_t* out)
    {
        if (!m_pending.empty()) {
            *out = m_pending.front();
            m_pending.pop_front();
            return 1;
        }
        for (;;) {
            const KeyEvent k = m_decoder.read(m_bytes);
            switch (k.key) {
            case Key::Text: *out = static_cast<wchar_t>(k.ch); return 1;
            case Key::Enter: return emit(out, {kToEnd, kAccept});
            case Key::Escape:
            case Key::Interrupt: return cancel(out);
            case Key::CtrlD:
                if (!lineEmpty())
                    return emit(out, {kDeleteNext});
                m_action = Action::EndKey;
                return emit(out, {kAccept});
            case Key::Backspace: return emit(out, {kDeletePrev});
            case Key::Delete: return emit(out, {kDeleteNext});
            case Key::Left: return emit(out, {kLeft});
            case Key::Right: return emit(out, {kRight});
            case Key::Home: return emit(out, {kToStart});
            case Key::End: return emit(out, {kToEnd});
            case Key::Up: return emit(out, {kUp});
            case Key::Down: return emit(out, {kDown});
            case Key::Tab: return emit(out, {kTab});
            case Key::F1: return emit(out, {kToEnd, kHelp});
            case Key::KillLine: return emit(out, {kKillLine});
            case Key::KillToEnd: return emit(out, {kKillToEnd});
            case Key::DeleteWord: return emit(out, {kDeleteWord});
            case Key::Redraw: return emit(out, {kRedraw});
            case Key::Signal:
                if (takeInterrupt())
                    return cancel(out);
                if (takeResize()) {
                    el_resize(m_el);
                    return emit(out, {kRedisplay});
                }
                continue;
            case Key::EndOfInput: return 0;
            case Key::Ignored: continue;
            }
        }
    }

    int emit(wchar_t* out, std::initializer_list<wchar_t> keys)
    {
        auto it = keys.begin();
        *out = *it++;
        m_pending.insert(m_pending.end(), it, keys.end());
        return 1;
    }

    // The cursor goes to the end of the text, "^C" shows there, and the line ends.
    int cancel(wchar_t* out)
    {
        m_action = Action::Cancel;
        return emit(out, {kToEnd, kShowCancel, kAccept});
    }

    static unsigned char onAccept(EditLine* el, int)
    {
        self(el)->m_lineEnded = true;
        return CC_NEWLINE;
    }

    static unsigned char onShowCancel(EditLine* el, int)
    {
        el_winsertstr(el, L"^C");
        return CC_REFRESH;
    }

    // At the idle prompt F1 runs HELP; at any other it lists what the prompt takes.
    static unsigned char onHelp(EditLine* el, int)
    {
        EditorSource& s = *self(el);
        if (s.m_promptTail == kIdleTail) {
            const LineInfoW* li = el_wline(el);
            el_deletestr(el, static_cast<int>(li->cursor - li->buffer));
            el_winsertstr(el, L"HELP");
            s.m_pending.push_back(kAccept);
            return CC_REFRESH;
        }
        std::vector<std::wstring> names;
        for (const Keyword& k : promptKeywords().words())
            names.push_back(k.local);
        std::string text = "\r\n";
        if (!names.empty())
            text += "Options: " + joined(names, L", ") + " (a keyword or its capital letters; Tab completes).\r\n";
        text += "Enter alone takes the default shown in <>; Esc cancels the prompt.\r\n";
        s.m_note = text;
        return onShowNote(el, 0);  // the cursor is at the end already: F1 moved it there
    }

    // Shows the note below the line (the cursor is at its end) and ends this reading
    // of it: next() reads it again under the note. libedit's own redisplay would draw
    // over the note when the line has wrapped.
    static unsigned char onShowNote(EditLine* el, int)
    {
        EditorSource& s = *self(el);
        s.show(s.m_note);
        s.m_action = Action::Reprompt;
        s.m_lineEnded = true;
        return CC_NEWLINE;
    }

    static unsigned char onComplete(EditLine* el, int)
    {
        EditorSource& s = *self(el);
        const LineInfoW* li = el_wline(el);
        const std::wstring before(li->buffer, li->cursor);
        const auto start = before.find_first_not_of(L' ');
        const std::wstring word = start == std::wstring::npos ? std::wstring() : before.substr(start);
        if (word.find(L' ') != std::wstring::npos)
            return CC_REFRESH_BEEP;  // only the first word: a command name or a keyword
        const Completion c = completeWord(word, s.candidates(word));
        if (!c.found())
            return CC_REFRESH_BEEP;
        if (c.replacement.size() > word.size() || (c.choices.empty() && c.replacement != word)) {
            el_deletestr(el, static_cast<int>(word.size()));
            el_winsertstr(el, c.replacement.c_str());
            return CC_REFRESH;
        }
        if (c.choices.empty())
            return CC_REFRESH;
        s.m_note = "\r\n" + joined(c.choices, L"  ") + "\r\n";
        s.m_pending.push_back(kToEnd);
        s.m_pending.push_back(kShowNote);
        return CC_NORM;
    }

    std::vector<std::wstring> candidates(const std::wstring& word) const
    {
        if (m_promptTail == kIdleTail)
            return m_options.commandNames ? m_options.commandNames() : std::vector<std::wstring>();
        const bool global = !word.empty() && word.front() == L'_';
        std::vector<std::wstring> names;
        for (const Keyword& k : promptKeywords().words())
            names.push_back(global ? L"_" + k.global : k.local);
        return names;
    }

    void show(const std::string& text)
    {
        std::fputs(text.c_str(), m_screen);
        std::fflush(m_screen);
    }

    void remember(const std::wstring& text)
    {
        if (text.find_first_not_of(L" \t") == std::wstring::npos)
            return;
        HistEventW ev;
        history_w(m_history, &ev, H_ENTER, text.c_str());
        if (m_options.historyFile.empty())
            return;
        // A whole new file, then put in place: a session ending half-way through a
        // write never leaves a cut history.
        const std::string temp = m_options.historyFile + ".new";
        if (history_w(m_history, &ev, H_SAVE, temp.c_str()) >= 0)
            std::rename(temp.c_str(), m_options.historyFile.c_str());
    }

    // Output that is not the screen (| tee log) reaches it late: the editor draws once
    // what went before has been taken from the pipe, so the two do not interleave.
    void waitForOutputShown()
    {
        std::fflush(stdout);
        for (int i = 0; i < 100; ++i) {
            int waiting = 0;
            if (::ioctl(STDOUT_FILENO, FIONREAD, &waiting) != 0 || waiting <= 0)
                break;
            pause(5);
        }
        pause(20);  // the reader writes what it took
    }

    static void pause(int ms)
    {
        timespec t{0, ms * 1000000L};
        ::nanosleep(&t, nullptr);
    }

    // The edited line disappears from the screen: the transcript shows prompt and
    // answer through standard output.
    void eraseDrawnLine(const std::wstring& text)
    {
        const int width = displayWidth(m_prompt + text) + (m_action == Action::Cancel ? 2 : 0);
        const int rowsAbove = width / screenColumns();
        std::string out = "\r";
        if (rowsAbove > 0)
            out += "\x1b[" + std::to_string(rowsAbove) + "A";
        out += "\x1b[J";
        show(out);
    }

    int screenColumns() const
    {
        winsize ws{};
        return ::ioctl(fileno(m_screen), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
    }

    static int displayWidth(const std::wstring& text)
    {
        int width = 0;
        for (wchar_t c : text)
            width += std::max(0, ::wcwidth(c));
        return width;
    }

    TerminalOptions m_options;
    FILE* m_screen;
    bool m_screenIsOutput;
    EditLine* m_el = nullptr;
    HistoryW* m_history = nullptr;
    TerminalBytes m_bytes;
    KeyDecoder m_decoder;
    std::deque<wchar_t> m_pending;
    std::wstring m_prompt;      // what the editor draws before the text
    std::wstring m_promptTail;  // the waiting prompt's last line
    Action m_action = Action::Accept;
    std::string m_note;  // what onShowNote shows
    bool m_lineEnded = false;
};

}  // namespace

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

std::unique_ptr<LineSource> makeTerminalSource(TerminalOptions options)
{
    installTerminalSignals();
    useUtf8CharacterType();
    const bool screenIsOutput = ::isatty(STDOUT_FILENO) != 0;
    FILE* screen = screenIsOutput ? stdout : std::fopen("/dev/tty", "w");
    if (!screen)
        screen = stdout;  // no terminal to draw on apart from the output itself
    if (!options.historyFile.empty() && !makeParentFolders(options.historyFile))
        options.historyFile.clear();
    return std::make_unique<EditorSource>(std::move(options), screen, screenIsOutput || screen == stdout);
}

}  // namespace qvsim
