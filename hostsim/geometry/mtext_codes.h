// Reading paragraph text's contents: inline format codes into paragraphs of pieces, each
// piece with the format it is drawn in.
//
// Codes: \P (and a line feed) ends a paragraph, \N (column break) too; \~ is a
// non-breaking space; \\ \{ \} are the literal characters; braces group: a format set
// inside them ends at the closing brace. Codes that change the format, each up to ';':
//   \H<h>;  height h in drawing units; \H<f>x; f times the current height
//   \W<w>;  width factor w; \W<f>x; f times the current one
//   \Q<a>;  oblique angle a in degrees
//   \T<t>;  tracking t (each character's advance times t), held within [0.75, 4]
//   \A<n>;  vertical alignment within the line: 0 baseline, 1 centre, 2 top
//   \f<name>|b1|i1|...;  font by family or file name, bold and italic flags; \F<file>;
// \p<options>; sets the paragraph's options, in drawing units: i the first line's indent
// (below 0 for a hanging indent), l the left indent of every line (added to i on the
// first), r the right indent (the wrapping width less it); its tab stops are the values
// of the t option (\pxi-3,l3,t3,8; or \pt4,8;), from the frame's left edge. A tab
// advances to the next stop, past the last one to the next multiple of 4 x the
// paragraph's text height. A line starts at its indent; its ink and blanks count from
// the frame's left edge, or from further left where a hanging indent takes them. The q
// option aligns the paragraph's lines in the box: ql (and qj, qd: justified lines are
// drawn as left ones) left, qc centred, qr right, in place of the attachment's column. \L \l \O \o \K \k turn an underline, an overline and a
// strike-through line on and off (a group's closing brace ends them too): they are
// drawn, and change no size. \C \c set colours: they draw nothing and change no size. \S top/bottom; is a stack (also # and ^ as the
// separator); \U+XXXX is the character with that code. Any other backslash sequence is
// drawn as written. Values that are not numbers, or not finite and above 0 where a size
// is meant, leave the format as it was.
//
// Error contract: never fails; a code cut off by the end of the contents ends there.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

// A font a paragraph names; the empty name with no flags is the paragraph's own font.
struct MTextFontChoice {
    std::string name;
    bool bold = false, italic = false;
    bool operator==(const MTextFontChoice&) const = default;
};

struct MTextFormat {
    double height = 1.0;
    double widthFactor = 1.0;
    double oblique = 0.0;  // radians
    double tracking = 1.0;
    int align = 0;  // 0 baseline, 1 centre, 2 top
    int font = 0;   // index into MTextContents::fonts
    unsigned lines = 0;  // kUnderline, kOverline, kStrike
};

// The lines drawn with text (MTextFormat::lines, MTextRun::lines).
inline constexpr unsigned kUnderline = 1, kOverline = 2, kStrike = 4;

// A stretch of MTextContents::chars.
struct MTextChars {
    std::size_t start = 0, length = 0;
};

struct MTextPiece {
    enum class Kind { Text, Space, Tab, Stack };
    Kind kind = Kind::Text;
    MTextChars text;         // Text: characters without breaks; Space: blanks that may break
    MTextChars top, bottom;  // Stack: its two parts
    char32_t separator = U'/';  // Stack: '/', '#' or '^'
    MTextFormat format;
};

struct MTextParagraph {
    std::size_t firstPiece = 0, pieceCount = 0;  // its stretch of MTextContents::pieces
    std::vector<double> tabStops;  // ascending
    double firstIndent = 0.0, leftIndent = 0.0, rightIndent = 0.0;  // \p i, l, r
    int align = -1;  // \p q: 0 left (and justified), 1 centred, 2 right; -1 as the attachment has it
    MTextFormat start;             // the format in effect where the paragraph begins
};

// Every piece's characters lie in one string and every paragraph's pieces in one list,
// so that contents parsed into the same MTextContents again reuse its storage: a
// paragraph measured after another allocates nothing once the first has warmed it up.
struct MTextContents {
    std::vector<MTextParagraph> paragraphs;
    std::vector<MTextPiece> pieces;
    std::u32string chars;
    std::vector<MTextFontChoice> fonts;  // fonts[0] is the paragraph's own font

    std::u32string_view text(MTextChars c) const { return std::u32string_view(chars).substr(c.start, c.length); }
    std::span<const MTextPiece> piecesOf(const MTextParagraph& p) const
    {
        return std::span<const MTextPiece>(pieces).subspan(p.firstPiece, p.pieceCount);
    }
};

// One paragraph for contents without breaks; an empty paragraph for each empty one.
// `base` is the format the contents start with (its font index is ignored). What `out`
// held before is replaced.
void parseMTextContents(std::wstring_view contents, const MTextFormat& base, MTextContents& out);

// Contents with no code but \P, \N and line feeds (no group, tab, carriage return or
// other backslash sequence) parse into paragraphs of words and blanks, split at each
// ' ', in `base` throughout: a caller may read them paragraph by paragraph from their
// characters and lay them out itself, with no parse.
struct PlainParagraph {
    std::size_t end = 0;   // one past its last character
    std::size_t next = 0;  // where the next paragraph starts; kNoNext after the last one
    // Of the seed and the paragraph's characters, one by one: for a caller that keeps
    // what it made of a paragraph (it still compares the characters).
    std::uint64_t hash = 0;
    bool plain = true;  // false: a code follows the paragraph, so the contents are not plain
    static constexpr std::size_t kNoNext = static_cast<std::size_t>(-1);
};

namespace plain_detail {
// What each character below 128 is to the reader; every other one is part of a word.
enum Kind : unsigned char { Word, Blank, Break, Code };
inline constexpr std::array<Kind, 128> kKinds = [] {
    std::array<Kind, 128> k{};
    k[' '] = Blank;
    k['\\'] = k['\n'] = Break;
    k['{'] = k['}'] = k['\r'] = k['\t'] = Code;
    return k;
}();
}  // namespace plain_detail

// Where the paragraph after a plain one that ends at `end` (at most contents.size())
// starts: past its break (\P, \N or a line feed), PlainParagraph::kNoNext at the end of
// the contents; 0 where no break is there.
inline std::size_t plainBreakAt(std::wstring_view contents, std::size_t end)
{
    const std::size_t n = contents.size();
    if (end == n)
        return PlainParagraph::kNoNext;
    if (contents[end] == L'\n')
        return end + 1;
    if (contents[end] == L'\\' && end + 1 < n && (contents[end + 1] == L'P' || contents[end + 1] == L'N'))
        return end + 2;
    return 0;
}

// The paragraph of plain contents that starts at `start` (a paragraph's first character,
// at most contents.size()), read up to its break; inline, as every first measure of a
// paragraph reads its characters here. Its words are the stretches between its ' ', in
// the code points takeCodePoint gives.
inline PlainParagraph readPlainParagraph(std::wstring_view contents, std::size_t start, std::uint64_t seed)
{
    using namespace plain_detail;
    const wchar_t* const c = contents.data();
    const std::size_t n = contents.size();
    // Eight bytes of characters a step while they are all below 128 and words or blanks
    // (most text), hashed as one; else one character.
    constexpr std::size_t kPerWord = sizeof(std::uint64_t) / sizeof(wchar_t);
    constexpr std::uint64_t kHighBits =
        sizeof(wchar_t) == 4 ? 0xFFFFFF80FFFFFF80ULL : sizeof(wchar_t) == 2 ? 0xFF80FF80FF80FF80ULL : 0;
    static_assert(kHighBits != 0, "wchar_t of 16 or 32 bits");
    std::uint64_t h = seed;
    std::size_t i = start;
    for (;;) {
        if (i + kPerWord <= n) {
            std::uint64_t word;
            std::memcpy(&word, c + i, sizeof word);
            if ((word & kHighBits) == 0) {
                unsigned kinds = 0;
                for (std::size_t k = 0; k < kPerWord; ++k)
                    kinds |= kKinds[static_cast<std::uint32_t>(c[i + k])];
                if (kinds <= Blank) {
                    h = (h ^ word) * 0x100000001b3ULL;
                    i += kPerWord;
                    continue;
                }
            }
        }
        if (i == n)
            break;
        const auto u = static_cast<std::uint32_t>(c[i]);
        if (u < 128 && kKinds[u] > Blank)
            break;
        h = (h ^ u) * 0x100000001b3ULL;
        ++i;
    }
    PlainParagraph p;
    p.end = i;
    p.hash = h;
    p.next = plainBreakAt(contents, i);
    p.plain = p.next != 0;
    return p;
}

// The contents with every absolute height (\H without x), every indent and every tab
// stop (\p i, l, r and t values) multiplied by `factor`, for a paragraph scaled uniformly; everything else is
// kept as written. Contents without such values come back unchanged.
std::wstring scaleMTextContents(std::wstring_view contents, double factor);

}  // namespace qvsim
