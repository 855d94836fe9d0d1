// Parsing paragraph text's inline format codes, and scaling the sizes they hold.
#include "hostsim/geometry/mtext_codes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cwctype>
#include <numbers>

#include "hostsim/base/kept_for_reuse.h"
#include "hostsim/base/utf8.h"
#include "hostsim/geometry/text_codes.h"

namespace qvsim {
namespace {

// Turns paragraph text with inline codes into paragraphs, pieces and one shared string of
// characters, and rewrites such text with its absolute sizes multiplied. Parser walks the
// characters once with a stack of formats, one entry more than the open groups; a piece copies the
// top entry when it is made, so a format code affects only what comes after it. Pieces name their
// characters by start and length, which works because a piece's characters are appended before the
// next piece is opened. Scaling builds no pieces: it edits the raw string and shares the parser's
// number reading.
constexpr char32_t kNoBreakSpace = 0xA0;
constexpr double kMinTracking = 0.75, kMaxTracking = 4.0;
constexpr double kMaxOblique = 85.0;  // degrees, as single-line text holds it
constexpr std::size_t kKeptSourceAtMost = 1 << 16;  // characters (see parseMTextContents)

int hexValue(char32_t c)
{
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    return -1;
}

// Codes whose argument runs to the first ';'. S is left out because a stack may hold an escaped
// ';', so the parser and the scaler each find its end separately.
bool isArgumentCode(char32_t c)
{
    switch (c) {
    case U'H': case U'W': case U'Q': case U'T': case U'A': case U'C': case U'c':
    case U'F': case U'f': case U'p':
        return true;
    default:
        return false;
    }
}

// These take no argument: exactly two characters are consumed, and a ';' after them is drawn as
// text.
bool isToggleCode(char32_t c)
{
    switch (c) {
    case U'L': case U'l': case U'O': case U'o': case U'K': case U'k':
        return true;
    default:
        return false;
    }
}

// One character out for each one in. Anything beyond ASCII becomes '?', which no number contains,
// so such an argument is refused rather than misread.
std::string narrow(std::u32string_view s)
{
    std::string out;
    for (char32_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The whole of `s` as a finite number (blanks around it allowed); false otherwise.
bool numberOf(std::string_view s, double& value)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    // from_chars accepts a leading minus but no plus.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "12mm" is refused; from_chars also reads "inf" and "nan",
    // which the last test turns away. `value` is written only on success.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// A size argument: "v" absolute, "vx" relative to `current`; false when unusable.
bool sizeOf(std::string_view arg, double current, double& size)
{
    const bool relative = !arg.empty() && (arg.back() == 'x' || arg.back() == 'X');
    double v = 0.0;
    if (!numberOf(relative ? arg.substr(0, arg.size() - 1) : arg, v))
        return false;
    v = relative ? v * current : v;
    // Tested after the multiplication, since a product can overflow, or underflow to 0, although
    // both factors were usable. "1.5x" with a current size of 2 gives 3.
    if (!std::isfinite(v) || v <= 0.0)
        return false;
    size = v;
    return true;
}

// Gives at least one part, an empty one for an empty string, and keeps empty parts: "a,,b" gives
// three. The parts are views into `s`, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char by)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = s.find(by, start);
        parts.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// A \p argument's options: its tab stops (the values of its t option and the bare
// values that follow it: "xi-3,l3,t4,8,12" gives 4, 8, 12) and its indents. A value
// that is no finite number, or an indent l or r below 0, leaves that option as it was.
void readParagraphOptions(std::string_view arg, MTextParagraph& paragraph)
{
    // Left in place, the x would be taken for the option letter, and "i-3" after it would be no
    // number.
    if (!arg.empty() && arg.front() == 'x')
        arg.remove_prefix(1);
    std::vector<double> stops;
    // Outlives the item that set it, so that in "t4,8" the bare 8 is still read as a tab stop.
    char option = 0;
    for (std::string_view item : split(arg, ',')) {
        if (!item.empty() && std::isalpha(static_cast<unsigned char>(item.front()))) {
            option = item.front();
            item.remove_prefix(1);
        }
        // For "qc" the letter q has been removed and "c" is left. An unknown letter keeps the
        // alignment as it was.
        if (option == 'q' && item.size() == 1) {
            const char q = static_cast<char>(std::tolower(static_cast<unsigned char>(item.front())));
            paragraph.align = q == 'c' ? 1 : q == 'r' ? 2 : q == 'l' || q == 'j' || q == 'd' ? 0 : paragraph.align;
            continue;
        }
        double v = 0.0;
        if (!numberOf(item, v))
            continue;
        switch (option) {
        case 't':
            if (v > 0.0)
                stops.push_back(v);
            break;
        case 'i': paragraph.firstIndent = v; break;
        case 'l':
            if (v >= 0.0)
                paragraph.leftIndent = v;
            break;
        case 'r':
            if (v >= 0.0)
                paragraph.rightIndent = v;
            break;
        default: break;
        }
    }
    // The stops replace the paragraph's earlier ones as a whole, so an argument without a usable t
    // value clears them, while indents it does not name stay.
    std::sort(stops.begin(), stops.end());
    paragraph.tabStops = std::move(stops);
}

// The contents' characters and the stack of groups' formats: kept from one parse to the
// next, so that they are not allocated again for each paragraph.
struct ParseScratch {
    std::u32string source;
    std::vector<MTextFormat> formats;
};

// Good for one run: the constructor empties the output and run() fills it. The buffers and the
// output are held by reference and must outlive the parser.
class Parser {
public:
    Parser(std::wstring_view contents, const MTextFormat& base, MTextContents& out, ParseScratch& scratch)
        : m_s(scratch.source), m_formats(scratch.formats), m_out(out)
    {
        m_s.clear();
        appendCodePoints(contents, m_s);
        MTextFormat start = base;
        // The caller's index belongs to some other font list; 0 is the entry put into `fonts`
        // below.
        start.font = 0;
        m_formats.assign(1, start);
        m_out.paragraphs.clear();
        m_out.pieces.clear();
        m_out.chars.clear();
        m_out.fonts.assign(1, MTextFontChoice{});
    }

    // Opening a paragraph first gives empty contents one empty paragraph, and lets the later steps
    // use paragraphs.back() unchecked. Each step moves m_i forward by at least one, which ends the
    // loop.
    void run()
    {
        newParagraph();
        while (m_i < m_s.size())
            step();
    }

private:
    // The stack is never empty, as step() does not pop its last entry. The reference holds only
    // until the stack next grows or shrinks.
    MTextFormat& format() { return m_formats.back(); }

    // Takes over the format in effect, even inside an open group, but none of the previous
    // paragraph's \p options.
    void newParagraph()
    {
        MTextParagraph& p = m_out.paragraphs.emplace_back();
        p.firstPiece = m_out.pieces.size();
        p.start = format();
    }

    // A new piece of the current paragraph; its characters are appended after it.
    MTextPiece& newPiece(MTextPiece::Kind kind)
    {
        MTextPiece& piece = m_out.pieces.emplace_back();
        piece.kind = kind;
        piece.format = format();
        piece.text.start = m_out.chars.size();
        // Only the last paragraph gains pieces, so each paragraph's pieces stay one unbroken
        // stretch of the list.
        ++m_out.paragraphs.back().pieceCount;
        return piece;
    }

    void step()
    {
        const char32_t c = m_s[m_i];
        switch (c) {
        case U'{':
            m_formats.push_back(format());
            ++m_i;
            return;
        case U'}':
            // A closing brace without an opening one is dropped and leaves the starting format in
            // place.
            if (m_formats.size() > 1)
                m_formats.pop_back();
            ++m_i;
            return;
        // Dropped, so that a carriage return with a line feed makes one break, not two.
        case U'\r':
            ++m_i;
            return;
        case U'\n':
            newParagraph();
            ++m_i;
            return;
        case U'\t':
            newPiece(MTextPiece::Kind::Tab);
            ++m_i;
            return;
        case U'\\':
            escape();
            return;
        default:
            addPlain();
        }
    }

    static bool isPlain(char32_t c)
    {
        // Every character that step() handles as itself: all but these six, which are ASCII.
        static constexpr auto kCoded = [] {
            std::array<bool, 128> coded{};
            for (char c : {'{', '}', '\r', '\n', '\t', '\\'})
                coded[static_cast<unsigned char>(c)] = true;
            return coded;
        }();
        // The size test has to come first: it guards the index into the table.
        return c >= kCoded.size() || !kCoded[c];
    }

    // The plain characters from here that are all blanks or all not: taken as add() takes
    // them one by one, in one piece.
    void addPlain()
    {
        const bool blank = m_s[m_i] == U' ';
        std::size_t end = m_i + 1;
        while (end < m_s.size() && isPlain(m_s[end]) && (m_s[end] == U' ') == blank)
            ++end;
        // Only the first character needs add() to choose or open the piece; the rest share its
        // kind and format and are appended in one go. "ab  c" is taken in three calls: "ab", the
        // two blanks, then "c".
        add(m_s[m_i]);
        m_out.chars.append(m_s, m_i + 1, end - (m_i + 1));
        m_out.pieces.back().text.length += end - (m_i + 1);
        m_i = end;
    }

    void escape()
    {
        // A lone backslash at the very end has nothing to escape and is drawn.
        if (m_i + 1 >= m_s.size()) {
            add(U'\\');
            ++m_i;
            return;
        }
        const char32_t d = m_s[m_i + 1];
        if (d == U'P' || d == U'N') {
            newParagraph();
            m_i += 2;
        } else if (d == U'~') {
            // This is not U' ', so add() puts it in a Text piece, where it joins the words on both
            // sides instead of allowing a break.
            add(kNoBreakSpace);
            m_i += 2;
        } else if (d == U'\\' || d == U'{' || d == U'}') {
            add(d);
            m_i += 2;
        } else if (isToggleCode(d)) {
            toggle(d);
            m_i += 2;
        } else if (isArgumentCode(d)) {
            const std::size_t end = m_s.find(U';', m_i + 2);
            const std::size_t stop = end == std::u32string::npos ? m_s.size() : end;
            // A code cut off by the end of the contents has no effect.
            if (end != std::u32string::npos)
                apply(d, narrow(std::u32string_view(m_s).substr(m_i + 2, stop - (m_i + 2))),
                      std::u32string_view(m_s).substr(m_i + 2, stop - (m_i + 2)));
            // Without a ';' the rest of the contents is consumed too: "\H2 abc" draws nothing.
            m_i = end == std::u32string::npos ? m_s.size() : end + 1;
        } else if (d == U'S') {
            stack();
        } else if (d == U'U' && unicode()) {
            // done
        } else {
            // Also reached when unicode() fails, which leaves m_i where it was: "\U+12" comes out
            // as those five characters.
            add(U'\\');
            add(d);
            m_i += 2;
        }
    }

    // \L \O \K turn a line on, the lower-case codes turn it off.
    void toggle(char32_t code)
    {
        const unsigned line = code == U'L' || code == U'l' ? kUnderline : code == U'O' || code == U'o' ? kOverline : kStrike;
        MTextFormat& f = format();
        f.lines = code == U'L' || code == U'O' || code == U'K' ? f.lines | line : f.lines & ~line;
    }

    // Changes the innermost group's format, except for \p, which acts on the whole current
    // paragraph whatever the braces. `wideArg` is there for font names, whose characters beyond
    // ASCII `arg` has lost.
    void apply(char32_t code, const std::string& arg, std::u32string_view wideArg)
    {
        MTextFormat& f = format();
        double v = 0.0;
        switch (code) {
        // An unusable argument leaves the field alone, so the result can be ignored. Relative
        // sizes build on each other: from height 2.5, "\H2x;" twice gives 5, then 10.
        case U'H': sizeOf(arg, f.height, f.height); break;
        case U'W': sizeOf(arg, f.widthFactor, f.widthFactor); break;
        case U'Q':
            // Clamped in degrees, then stored in radians: 90 becomes 85, about 1.484.
            if (numberOf(arg, v))
                f.oblique = std::clamp(v, -kMaxOblique, kMaxOblique) * std::numbers::pi / 180.0;
            break;
        case U'T':
            // Zero and negative values are ignored rather than raised to the lower limit; 0.1
            // becomes 0.75 and 10 becomes 4.
            if (numberOf(arg, v) && v > 0.0)
                f.tracking = std::clamp(v, kMinTracking, kMaxTracking);
            break;
        case U'A':
            // Exact comparison is sound, as 0, 1 and 2 have exact doubles: "1.0" is taken, "1.5"
            // is not.
            if (numberOf(arg, v) && (v == 0.0 || v == 1.0 || v == 2.0))
                f.align = static_cast<int>(v);
            break;
        case U'f': case U'F': f.font = fontIndex(code, wideArg); break;
        case U'p': readParagraphOptions(arg, m_out.paragraphs.back()); break;
        default: break;  // colours: nothing to measure
        }
    }

    // "\fFamily|b1|i0|c0|p34;" or "\Ffile;"; the name is kept as UTF-8.
    int fontIndex(char32_t code, std::u32string_view arg)
    {
        MTextFontChoice choice;
        const std::size_t bar = arg.find(U'|');
        std::wstring name;
        for (char32_t c : arg.substr(0, bar))
            appendWide(name, c);
        choice.name = toUtf8(name);
        const std::string flags = bar != std::u32string_view::npos ? narrow(arg.substr(bar + 1)) : std::string();
        // After \F the flags are cut from the name but not read.
        if (code == U'f')
            for (std::string_view flag : split(flags, '|')) {
                if (flag == "b1")
                    choice.bold = true;
                else if (flag == "i1")
                    choice.italic = true;
            }
        if (choice.name.empty() && !choice.bold && !choice.italic)
            return 0;
        std::vector<MTextFontChoice>& fonts = m_out.fonts;
        // Name and both flags must match, so naming a font again gives its first index. Entries
        // are only appended during a parse, which keeps the indexes in earlier pieces valid.
        const auto found = std::find(fonts.begin(), fonts.end(), choice);
        if (found != fonts.end())
            return static_cast<int>(found - fonts.begin());
        fonts.push_back(std::move(choice));
        return static_cast<int>(fonts.size() - 1);
    }

    // \U+XXXX
    bool unicode()
    {
        // The last of the four digits is at m_i + 6, so that index must exist.
        if (m_i + 6 >= m_s.size() || m_s[m_i + 2] != U'+')
            return false;
        char32_t value = 0;
        for (std::size_t k = 3; k < 7; ++k) {
            const int h = hexValue(m_s[m_i + k]);
            if (h < 0)
                return false;
            value = value * 16 + static_cast<char32_t>(h);
        }
        // Surrogates are no characters by themselves. The value goes straight to add(), so a code
        // for a backslash or brace is drawn and never read as a code.
        add(value >= 0xD800 && value <= 0xDFFF ? kReplacementChar : value);
        m_i += 7;
        return true;
    }

    // \Stop/bottom; with '/', '#' or '^' between the parts; "\;" "\/" "\#" "\^" "\\"
    // inside stand for the character itself.
    void stack()
    {
        // The reference stays valid through the loop because only `chars` grows there, not
        // `pieces`.
        MTextPiece& piece = newPiece(MTextPiece::Kind::Stack);
        piece.top.start = m_out.chars.size();
        MTextChars* part = &piece.top;
        std::size_t i = m_i + 2;
        const auto put = [&](char32_t c) {
            m_out.chars.push_back(c);
            ++part->length;
        };
        for (; i < m_s.size() && m_s[i] != U';'; ++i) {
            const char32_t c = m_s[i];
            if (c == U'\\' && i + 1 < m_s.size()) {
                // The escaped character skips the tests for ';' and separators: "\S1\;2/3;" gives
                // "1;2" over "3".
                put(m_s[++i]);
            } else if (part == &piece.top && (c == U'/' || c == U'#' || c == U'^')) {
                // Only the first separator splits; in "1/2/3" the bottom part is "2/3".
                piece.separator = c;
                piece.bottom.start = m_out.chars.size();
                part = &piece.bottom;
            } else if (c != U'{' && c != U'}') {
                put(c);
            }
        }
        // A stack without its ';' runs to the end of the contents and still keeps its piece.
        m_i = i < m_s.size() ? i + 1 : i;
    }

    // Compares values, not groups, so "a{b}c" stays one piece. A field added to MTextFormat must
    // be added here too, or text that differs in it would be merged.
    static bool sameFormat(const MTextFormat& a, const MTextFormat& b)
    {
        return a.height == b.height && a.widthFactor == b.widthFactor && a.oblique == b.oblique &&
               a.tracking == b.tracking && a.align == b.align && a.font == b.font && a.lines == b.lines;
    }

    void add(char32_t c)
    {
        const MTextPiece::Kind kind = c == U' ' ? MTextPiece::Kind::Space : MTextPiece::Kind::Text;
        // The count comes first: in a new paragraph, pieces.back() is the previous paragraph's
        // piece, or does not exist.
        const bool continues = m_out.paragraphs.back().pieceCount > 0 && m_out.pieces.back().kind == kind &&
                               sameFormat(m_out.pieces.back().format, format());
        MTextPiece& piece = continues ? m_out.pieces.back() : newPiece(kind);
        m_out.chars.push_back(c);
        ++piece.text.length;
    }

    std::u32string& m_s;
    std::size_t m_i = 0;
    std::vector<MTextFormat>& m_formats;  // the innermost group's last
    MTextContents& m_out;
};

// Writes the shortest text that reads back as the same double, for which 32 characters are enough,
// with a '.' in any locale.
void appendNumber(std::wstring& out, double v)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    for (const char* p = buffer; ec == std::errc() && p != end; ++p)
        out.push_back(static_cast<wchar_t>(*p));
}

// A \H argument scaled when absolute; as written otherwise.
std::wstring scaledHeight(std::wstring_view arg, double factor)
{
    const std::string plain = narrow(std::u32string(arg.begin(), arg.end()));
    double v = 0.0;
    // A relative height follows the height it multiplies; scaling it as well would apply the
    // factor twice.
    if (!plain.empty() && (plain.back() == 'x' || plain.back() == 'X'))
        return std::wstring(arg);
    if (!numberOf(plain, v) || !std::isfinite(v * factor))
        return std::wstring(arg);
    std::wstring out;
    appendNumber(out, v * factor);
    return out;
}

// A \p argument with the values of its t, i, l and r options scaled.
std::wstring scaledOptions(std::wstring_view arg, double factor)
{
    std::wstring out;
    bool extended = !arg.empty() && arg.front() == L'x';
    if (extended) {
        out.push_back(L'x');
        arg.remove_prefix(1);
    }
    // Carried over to bare values as in readParagraphOptions: with factor 2, "xi-3,l3,t4,8"
    // becomes "xi-6,l6,t8,16".
    wchar_t option = 0;
    for (std::size_t start = 0, n = 0;; ++n) {
        const std::size_t end = arg.find(L',', start);
        std::wstring_view item = arg.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start);
        if (n > 0)
            out.push_back(L',');
        if (!item.empty() && std::iswalpha(static_cast<std::wint_t>(item.front()))) {
            option = item.front();
            out.push_back(item.front());
            item.remove_prefix(1);
        }
        double v = 0.0;
        const std::string plain = narrow(std::u32string(item.begin(), item.end()));
        const bool size = option == L't' || option == L'i' || option == L'l' || option == L'r';
        // Other options, unreadable values and products that overflow are copied as written, empty
        // items included.
        if (size && numberOf(plain, v) && std::isfinite(v * factor))
            appendNumber(out, v * factor);
        else
            out.append(item);
        if (end == std::wstring_view::npos)
            return out;
        start = end + 1;
    }
}

}  // namespace

void parseMTextContents(std::wstring_view contents, const MTextFormat& base, MTextContents& out)
{
    static KeptForReuse<ParseScratch> kept;
    KeptForReuse<ParseScratch>::Lease scratch(kept);
    Parser(contents, base, out, *scratch).run();
    // A very long paragraph's characters are not held for the short ones after it.
    if (scratch->source.capacity() > kKeptSourceAtMost)
        *scratch = ParseScratch{};
}

std::wstring scaleMTextContents(std::wstring_view contents, double factor)
{
    // Without a backslash there is no code to scale; a factor that is not finite and above 0 also
    // returns the text as it came.
    if (contents.find(L'\\') == std::wstring_view::npos || !std::isfinite(factor) || factor <= 0.0 || factor == 1.0)
        return std::wstring(contents);
    std::wstring out;
    out.reserve(contents.size() + 8);
    for (std::size_t i = 0; i < contents.size();) {
        const wchar_t c = contents[i];
        if (c != L'\\' || i + 1 >= contents.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        const wchar_t d = contents[i + 1];
        const std::size_t end = contents.find(L';', i + 2);
        // Without a ';' both codes fall to the next branch, which copies the rest unchanged.
        if ((d == L'H' || d == L'p') && end != std::wstring_view::npos) {
            const std::wstring_view arg = contents.substr(i + 2, end - (i + 2));
            out.push_back(L'\\');
            out.push_back(d);
            out += d == L'H' ? scaledHeight(arg, factor) : scaledOptions(arg, factor);
            out.push_back(L';');
            i = end + 1;
        } else if (d == L'S' || isArgumentCode(static_cast<char32_t>(d))) {
            // Copied whole, so that what a stack or a name holds is never read as a code.
            std::size_t stop = i + 2;
            // In a stack an escaped pair is stepped over whole, so "\;" does not end it; in other
            // codes a backslash is an ordinary character.
            while (stop < contents.size() && contents[stop] != L';')
                stop += (d == L'S' && contents[stop] == L'\\' && stop + 1 < contents.size()) ? 2u : 1u;
            stop = std::min(stop + 1, contents.size());
            out.append(contents.substr(i, stop - i));
            i = stop;
        } else {
            // Both characters go together, so the second backslash of an escaped pair cannot start
            // a code: "\\H2;" keeps its 2.
            out.push_back(c);
            out.push_back(d);
            i += 2;
        }
    }
    return out;
}

}  // namespace qvsim
