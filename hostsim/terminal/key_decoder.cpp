// Terminal bytes to keys: control bytes, escape sequences read to their end, UTF-8.
#include "hostsim/terminal/key_decoder.h"

#include <string>

namespace qvsim {

namespace {

// Lies outside both the bytes 0 to 255 and ByteSource's negative answers, since kSignal can be
// pushed back too. It must equal the initial value of m_pushedBack in the header.
constexpr int kNone = -100;

KeyEvent key(Key k) { return KeyEvent{k, 0}; }

// read() takes CR, LF and Esc out before calling this, so they need no case here.
KeyEvent controlKey(int b)
{
    switch (b) {
    case 0x01: return key(Key::Home);        // Ctrl-A
    case 0x02: return key(Key::Left);        // Ctrl-B
    case 0x03: return key(Key::Interrupt);   // Ctrl-C
    case 0x04: return key(Key::CtrlD);
    case 0x05: return key(Key::End);         // Ctrl-E
    case 0x06: return key(Key::Right);       // Ctrl-F
    case 0x08: return key(Key::Backspace);   // Ctrl-H
    case 0x09: return key(Key::Tab);
    case 0x0B: return key(Key::KillToEnd);   // Ctrl-K
    case 0x0C: return key(Key::Redraw);      // Ctrl-L
    case 0x0E: return key(Key::Down);        // Ctrl-N
    case 0x10: return key(Key::Up);          // Ctrl-P
    case 0x15: return key(Key::KillLine);    // Ctrl-U
    case 0x17: return key(Key::DeleteWord);  // Ctrl-W
    case 0x7F: return key(Key::Backspace);
    default: return key(Key::Ignored);
    }
}

}  // namespace

// The pushed-back slot holds one value and is handed out before the source is asked, whatever the
// timeout. Callers push back only what they have just taken from here, so the slot is empty at
// that moment and nothing is overwritten.
int KeyDecoder::nextByte(ByteSource& bytes, int timeoutMs)
{
    if (m_pushedBack != kNone) {
        const int b = m_pushedBack;
        m_pushedBack = kNone;
        return b;
    }
    return bytes.next(timeoutMs);
}

KeyEvent KeyDecoder::read(ByteSource& bytes)
{
    for (;;) {
        const int b = nextByte(bytes, -1);
        if (b == ByteSource::kEnd)
            return key(Key::EndOfInput);
        if (b == ByteSource::kSignal)
            return key(Key::Signal);
        if (b < 0)
            continue;
        // Kept in a member because CR returns Enter at once and its LF is seen only by the next
        // call. The flag is renewed for every byte, so CR LF LF gives two Enters: the first LF is
        // skipped and clears it, the second counts.
        const bool afterCr = m_afterCr;
        m_afterCr = b == '\r';
        if (b == '\n' && afterCr)
            continue;  // the LF of a CR LF pair
        if (b == '\r' || b == '\n')
            return key(Key::Enter);
        if (b == 0x1B)
            return escape(bytes);
        if (b < 0x20 || b == 0x7F)
            return controlKey(b);
        if (b < 0x80)
            return KeyEvent{Key::Text, static_cast<char32_t>(b)};
        return utf8(bytes, b);
    }
}

KeyEvent KeyDecoder::escape(ByteSource& bytes)
{
    const int b = nextByte(bytes, kSequenceWaitMs);
    if (b == ByteSource::kTimeout || b == ByteSource::kEnd)
        return key(Key::Escape);
    // Both events are reported: Escape now, and the signal by the next read(), which finds it in
    // the pushed-back slot.
    if (b == ByteSource::kSignal) {
        m_pushedBack = b;
        return key(Key::Escape);
    }
    if (b == '[')
        return csi(bytes);
    if (b == 'O')
        return ss3(bytes);
    // Anything else starts no sequence: Esc was a key of its own, typed just before
    // the next one (Esc then DOCS, quickly), which is kept.
    m_pushedBack = b;
    return key(Key::Escape);
}

KeyEvent KeyDecoder::csi(ByteSource& bytes)
{
    std::string params;
    int b = nextByte(bytes, kSequenceWaitMs);
    // Must be tested before the general rule, where '[' (0x5B) would itself pass as a final byte
    // and leave the letter after it to be read as text.
    if (b == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
        const int f = nextByte(bytes, kSequenceWaitMs);
        return key(f == 'A' ? Key::F1 : Key::Ignored);
    }
    // Parameter bytes, then intermediate bytes, then one final byte.
    while (b >= 0x20 && b <= 0x3F) {
        params += static_cast<char>(b);
        b = nextByte(bytes, kSequenceWaitMs);
    }
    if (b < 0x40 || b > 0x7E)
        return key(Key::Ignored);  // cut short: what arrived is dropped
    // A parameter of 1 means the same as none. Ctrl-Left sends ESC [ 1 ; 5 D, so `params` is "1;5"
    // and the key is ignored instead of moving the cursor as a plain Left.
    const bool plain = params.empty() || params == "1";
    switch (b) {
    case 'A': return key(plain ? Key::Up : Key::Ignored);
    case 'B': return key(plain ? Key::Down : Key::Ignored);
    case 'C': return key(plain ? Key::Right : Key::Ignored);
    case 'D': return key(plain ? Key::Left : Key::Ignored);
    case 'H': return key(plain ? Key::Home : Key::Ignored);
    case 'F': return key(plain ? Key::End : Key::Ignored);
    // With this final byte the number names the key. Paste marks (200 and 201) end up ignored
    // here, while the pasted text between them is read as ordinary keys.
    case '~':
        if (params == "1" || params == "7")
            return key(Key::Home);
        if (params == "4" || params == "8")
            return key(Key::End);
        if (params == "3")
            return key(Key::Delete);
        if (params == "11")
            return key(Key::F1);
        return key(Key::Ignored);
    default: return key(Key::Ignored);
    }
}

// Exactly one byte follows ESC O. An unknown byte is consumed, and a timeout, being negative, also
// falls to the default.
KeyEvent KeyDecoder::ss3(ByteSource& bytes)
{
    switch (nextByte(bytes, kSequenceWaitMs)) {
    case 'P': return key(Key::F1);
    case 'A': return key(Key::Up);
    case 'B': return key(Key::Down);
    case 'C': return key(Key::Right);
    case 'D': return key(Key::Left);
    case 'H': return key(Key::Home);
    case 'F': return key(Key::End);
    default: return key(Key::Ignored);
    }
}

KeyEvent KeyDecoder::utf8(ByteSource& bytes, int lead)
{
    int more = 0;
    char32_t c = 0;
    // The lead byte's high bits tell how many bytes follow, its low bits begin the character. For
    // C3 A9, `more` is 1 and `c` starts as 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        c = lead & 0x07;
    } else {
        return key(Key::Ignored);  // a stray continuation byte
    }
    for (int i = 0; i < more; ++i) {
        const int b = nextByte(bytes, kSequenceWaitMs);
        if (b < 0 || (b & 0xC0) != 0x80) {
            // A byte that does not continue the character is kept: C3 followed by 41 gives
            // Ignored, then the letter A.
            if (b >= 0 || b == ByteSource::kSignal)
                m_pushedBack = b;  // the start of what follows
            return key(Key::Ignored);
        }
        c = (c << 6) | static_cast<char32_t>(b & 0x3F);
    }
    // The smallest character that needs each number of following bytes, indexed by `more`. C0 80
    // decodes to 0, below 0x80, and is refused.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return key(Key::Ignored);  // overlong, beyond Unicode, or a surrogate
    return KeyEvent{Key::Text, c};
}

}  // namespace qvsim
