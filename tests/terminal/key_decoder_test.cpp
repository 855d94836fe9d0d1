// Terminal bytes to keys: each sequence read whole, a lone Esc told apart by the wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/terminal/completion.h"
#include "hostsim/terminal/history_file.h"
#include "hostsim/terminal/key_decoder.h"

namespace {

using qvsim::ByteSource;
using qvsim::Key;

// Chunks as the terminal delivers them: the bytes of one chunk arrive together; a wait
// at a chunk's end times out, as it does when a person stops typing.
class Chunks final : public ByteSource {
public:
    explicit Chunks(std::vector<std::string> chunks) : m_chunks(std::move(chunks)) {}
    // Returns a byte as 0 to 255, kTimeout or kEnd. At the end of a chunk a wait with a limit
    // times out once and the call after it goes on to the next chunk; a negative timeout means
    // waiting without limit, so it moves on at once. For {"\x1b", "DOCS"}, timed calls give 0x1b,
    // kTimeout and then 'D'.
    int next(int timeoutMs) override
    {
        // A loop and not a single check, so that empty chunks are passed over as well. The last
        // chunk also has its timeout before kEnd is returned.
        while (m_chunk < m_chunks.size() && m_at >= m_chunks[m_chunk].size()) {
            if (timeoutMs >= 0 && !m_timedOut) {
                m_timedOut = true;
                return kTimeout;
            }
            // Cleared on moving on, so that the end of the next chunk can time out in its turn.
            m_timedOut = false;
            ++m_chunk;
            m_at = 0;
        }
        if (m_chunk >= m_chunks.size())
            return kEnd;
        // Where char is signed, bytes from 0x80 up would turn negative without the cast and could
        // be confused with the special results.
        return static_cast<unsigned char>(m_chunks[m_chunk][m_at++]);
    }

private:
    std::vector<std::string> m_chunks;
    std::size_t m_chunk = 0, m_at = 0;
    bool m_timedOut = false;
};

// One decoder reads the whole input, so anything it remembers between keys carries over from chunk
// to chunk. The loop ends at EndOfInput alone. Ignored events are left out, which is why a case
// with an unknown sequence lists just the keys around it.
std::vector<qvsim::KeyEvent> decode(std::vector<std::string> chunks)
{
    Chunks bytes(std::move(chunks));
    qvsim::KeyDecoder decoder;
    std::vector<qvsim::KeyEvent> keys;
    for (;;) {
        const qvsim::KeyEvent k = decoder.read(bytes);
        if (k.key == Key::EndOfInput)
            return keys;
        if (k.key != Key::Ignored)
            keys.push_back(k);
    }
}

// Turns keys into one string, so that a mismatch shows both sequences whole. Text appears as its
// code point in quotes, 'a' as '97', which keeps characters outside ASCII readable in any log;
// other keys appear as their enum number.
std::string describe(const std::vector<qvsim::KeyEvent>& keys)
{
    std::string out;
    for (const qvsim::KeyEvent& k : keys) {
        if (!out.empty())
            out += ' ';
        out += k.key == Key::Text ? "'" + std::to_string(static_cast<unsigned>(k.ch)) + "'"
                                  : std::to_string(static_cast<int>(k.key));
    }
    return out;
}

TEST(KeyDecoder, SequencesAreReadWholeAndUnknownOnesLeaveNothing)
{
    using K = qvsim::KeyEvent;
    const auto text = [](char32_t c) { return K{Key::Text, c}; };
    struct Case {
        const char* name;
        // Where a chunk ends matters: Esc followed by DOCS gives the same keys in one chunk or
        // two, but just the two-chunk case has a pause after Esc. The one-chunk literal is written
        // in two pieces because a hex escape takes in all hex digits that follow, and D is one.
        std::vector<std::string> chunks;
        std::vector<K> keys;
    } cases[] = {
        {"arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {{Key::Up}, {Key::Down}, {Key::Right}, {Key::Left}}},
        {"application-mode arrows and F1", {"\x1bOA\x1bOP"}, {{Key::Up}, {Key::F1}}},
        {"Home, End, Delete in both forms", {"\x1b[H\x1b[4~\x1b[3~\x1b[1~"}, {{Key::Home}, {Key::End}, {Key::Delete}, {Key::Home}}},
        {"Ctrl-Left and F5 leave nothing", {"a\x1b[1;5D\x1b[15~b"}, {text('a'), text('b')}},
        {"bracketed paste marks leave nothing", {"\x1b[200~x\x1b[201~"}, {text('x')}},
        {"a lone Esc, then typing", {"\x1b", "DOCS"}, {{Key::Escape}, text('D'), text('O'), text('C'), text('S')}},
        {"Esc twice", {"\x1b\x1b", "x"}, {{Key::Escape}, {Key::Escape}, text('x')}},
        {"Esc and typing at once keeps both", {"\x1b" "DOCS"}, {{Key::Escape}, text('D'), text('O'), text('C'), text('S')}},
        {"CR LF is one Enter, CR CR two", {"a\r\nb\r\r"}, {text('a'), {Key::Enter}, text('b'), {Key::Enter}, {Key::Enter}}},
        {"UTF-8 text", {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82"}, {text(0xE9), text(0x20AC), text(0x1F642)}},
        {"invalid UTF-8 is dropped, what follows kept", {"\xc3(\xff\xe2\x82"}, {text('(')}},
        {"control keys", {"\x03\x04\x7f\x09\x15"}, {{Key::Interrupt}, {Key::CtrlD}, {Key::Backspace}, {Key::Tab}, {Key::KillLine}}},
    };
    for (const Case& c : cases) {
        const auto got = decode(c.chunks);
        EXPECT_EQ(describe(got), describe(c.keys)) << c.name;
    }
}

TEST(Completion, FitsIgnoreCaseAndSeveralGiveTheirCommonStart)
{
    const std::vector<std::wstring> names = {L"SCALETEXT", L"SAVE", L"SETVAR", L"SWITCH", L"JUSTIFYTEXT"};
    struct Case {
        const wchar_t* word;
        const wchar_t* replacement;
        // Zero both for a single fit and for none; the replacement tells them apart, as "SE" gives
        // SETVAR and "x" gives an empty string. "s" fits four names that share just the S, and the
        // empty word fits all five, which share nothing.
        std::size_t choices;
    } cases[] = {
        {L"scal", L"SCALETEXT", 0}, {L"s", L"S", 4}, {L"SE", L"SETVAR", 0}, {L"x", L"", 0}, {L"", L"", 5},
    };
    for (const Case& c : cases) {
        const qvsim::Completion got = qvsim::completeWord(c.word, names);
        // These cases have no names, so the message gives the index, worked out from the element's
        // address.
        EXPECT_EQ(got.replacement, c.replacement) << "case " << (&c - cases);
        EXPECT_EQ(got.choices.size(), c.choices);
    }
}

TEST(HistoryFile, StateFolderFirstThenHomeAndNeverARelativePath)
{
    EXPECT_EQ(qvsim::historyFilePath("/s", "/h"), "/s/qvhost/history");
    // A relative state folder is passed over in favour of the home folder, since such a path would
    // depend on where the program was started.
    EXPECT_EQ(qvsim::historyFilePath("relative", "/h"), "/h/.local/state/qvhost/history");
    // With no absolute folder to build on, the result is an empty path, whether the arguments are
    // null or relative.
    EXPECT_EQ(qvsim::historyFilePath(nullptr, nullptr), "");
    EXPECT_EQ(qvsim::historyFilePath(nullptr, "rel"), "");
}

}  // namespace
