// Turns the bytes a terminal sends into keys: UTF-8 text, control keys and escape
// sequences, each sequence read whole so that a key the editor does not know never
// leaves stray characters behind ("5D" of Ctrl-Left).
//
// [X] UTF-8 text; invalid bytes are dropped
// [X] CSI (ESC [ ...) and SS3 (ESC O x) sequences: arrows, Home/End, Delete, F1;
//     every other sequence (Ctrl-arrows, F2-F12, Page keys, bracketed paste marks)
//     is read to its final byte and ignored
// [X] a lone Esc is a key of its own: nothing follows it within a short wait, or what
//     follows starts no sequence (Esc then DOCS typed quickly is Esc, then DOCS)
// [X] CR LF (a pasted Windows line end) is one Enter
// [ ] Alt-combinations (Esc and a character): read as Esc, then the character
//
// Errors: none; the end of input and an interrupted wait are keys too.
#pragma once

#include <cstdint>

namespace qvsim {

enum class Key {
    Text,        // `ch` holds the character
    Enter,
    Escape,
    Interrupt,   // Ctrl-C
    CtrlD,       // end of input on an empty line, delete forward otherwise
    Backspace,
    Delete,
    Left,
    Right,
    Home,
    End,
    Up,
    Down,
    Tab,
    F1,
    KillLine,    // Ctrl-U
    KillToEnd,   // Ctrl-K
    DeleteWord,  // Ctrl-W
    Redraw,      // Ctrl-L
    Ignored,     // a key or sequence with no meaning here, read whole
    Signal,      // the wait for a byte was interrupted by a signal
    EndOfInput,  // the terminal is gone
};

struct KeyEvent {
    Key key = Key::Ignored;
    char32_t ch = 0;
};

// Where bytes come from: the next byte, waiting at most `timeoutMs` (-1: as long as
// it takes), or one of the negative answers.
class ByteSource {
public:
    static constexpr int kTimeout = -1;
    static constexpr int kEnd = -2;
    static constexpr int kSignal = -3;
    virtual ~ByteSource() = default;
    virtual int next(int timeoutMs) = 0;
};

class KeyDecoder {
public:
    // How long the bytes after an Esc may take to be part of its sequence.
    static constexpr int kSequenceWaitMs = 80;

    KeyEvent read(ByteSource& bytes);

private:
    int nextByte(ByteSource& bytes, int timeoutMs);
    KeyEvent escape(ByteSource& bytes);
    KeyEvent csi(ByteSource& bytes);
    KeyEvent ss3(ByteSource& bytes);
    KeyEvent utf8(ByteSource& bytes, int lead);

    int m_pushedBack = -100;  // a byte read ahead, or none
    bool m_afterCr = false;
};

}  // namespace qvsim
