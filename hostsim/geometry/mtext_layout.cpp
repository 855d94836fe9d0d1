// Paragraph layout: measuring pieces, greedy word wrap, line placement and size.
#include "hostsim/geometry/mtext_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "hostsim/base/kept_for_reuse.h"
#include "hostsim/geometry/ascii_rows.h"
#include "hostsim/geometry/font_registry.h"
#include "hostsim/geometry/kept_paragraphs.h"
#include "hostsim/geometry/mtext_codes.h"
#include "hostsim/geometry/text_codes.h"
#include "hostsim/geometry/text_measure.h"
#include "hostsim/geometry/word_boxes.h"

namespace qvsim {
namespace {

constexpr double kStackScale = 0.45;
constexpr double kStackRaise = 0.55;
constexpr double kPitchPerHeight = 5.0 / 3.0;
constexpr double kTabsPerHeight = 4.0;
constexpr double kAlignShare[3] = {0.0, 0.5, 1.0};  // \A0 baseline, \A1 centre, \A2 top
constexpr std::size_t kKeptCharsAtMost = 1 << 16;  // see Layout::run
constexpr std::size_t kLocalChars = 64;            // see Layout::layPlainParagraph

std::wstring wide(std::u32string_view s)
{
    std::wstring out;
    for (char32_t c : s)
        appendWide(out, c);
    return out;
}

TextLineStyle styleOf(const MTextFormat& f, double heightShare = 1.0)
{
    TextLineStyle style{f.height * heightShare, f.widthFactor, f.oblique, false, false};
    style.tracking = f.tracking;
    return style;
}

// A piece aligned to the centre or top of its line, raised once the line's height is
// known: the height it was set at, and its ink's height span or its runs.
struct Raise {
    double height = 0.0;
    int align = 0;  // 0: on the baseline
};
struct RaisedInk {
    Extent ys;
    Raise raise;
};

// What a segment keeps to draw its pieces: only a layout that makes lines keeps it.
struct SegmentDrawing {
    std::vector<MTextRun> runs;
    std::vector<Raise> runRaises;  // one per run
    bool startJoinable = true;     // whether the first run may continue a run before the segment
    bool joinable = true;          // whether a run appended next may continue the last one
    std::wstring text;
};
struct NoDrawing {};

// Measured pieces laid end to end: the ink and blanks they cover relative to their
// start, how far the pen moved and the tallest height among them.
struct Extents {
    Extent xs, ys;  // ys: the pieces on the baseline
    double tallest = 0.0;
    double advance = 0.0;

    // The extents of `s` placed after this pen, which has not moved on yet.
    void include(const Extents& s)
    {
        if (!s.xs.empty) {
            xs.include(advance + s.xs.min);
            xs.include(advance + s.xs.max);
        }
        if (!s.ys.empty) {
            ys.include(s.ys.min);
            ys.include(s.ys.max);
        }
        tallest = std::max(tallest, s.tallest);
    }

    // A piece's box, at the pen, on the baseline.
    void includeBox(const TextLineBox& box, double height)
    {
        if (box.xMin != 0.0 || box.xMax != 0.0 || box.yMin != 0.0 || box.yMax != 0.0) {
            Extent bx, by;
            bx.include(0.0 + box.xMin);
            bx.include(0.0 + box.xMax);
            by.include(0.0 + box.yMin);
            by.include(0.0 + box.yMax);
            xs.include(advance + bx.min);
            xs.include(advance + bx.max);
            ys.include(by.min);
            ys.include(by.max);
        }
        tallest = std::max(tallest, height);
        advance += box.advance;
    }

    double leftEdge() const { return xs.empty ? 0.0 : std::min(0.0, xs.min); }
    double rightEdge() const { return xs.empty ? 0.0 : std::max(0.0, xs.max); }
};

// Words and blanks of plain contents, all on the baseline: their extents are all there is.
struct PlainSegment : Extents {
    void append(const PlainSegment& s)
    {
        include(s);
        advance += s.advance;
    }
};

// What a plain paragraph's line keeps to be placed again: all that placing reads of it.
struct PlainLine {
    double left, right;  // its left and right edges
    double lowest;       // its ink's lowest y, when it has ink
    bool inked;
};

// Plain contents have no paragraph options: every paragraph has no indent and no stops.
const MTextParagraph kPlainParagraph{};
// No blanks: appended to a segment, they leave it as it was (its advance is never -0).
const PlainSegment kNoBlanks{};

// Any pieces, those aligned in their line kept apart, and (with `Drawn`) the runs to draw.
template <bool Drawn>
struct Segment : Extents {
    std::vector<RaisedInk> raised;
    [[no_unique_address]] std::conditional_t<Drawn, SegmentDrawing, NoDrawing> drawing;

    void addBox(const TextLineBox& box, double x, double dy, Extent& into)
    {
        if (box.xMin == 0.0 && box.xMax == 0.0 && box.yMin == 0.0 && box.yMax == 0.0)
            return;  // nothing drawn
        xs.include(x + box.xMin);
        xs.include(x + box.xMax);
        into.include(dy + box.yMin);
        into.include(dy + box.yMax);
    }

    void append(const Segment& s)
    {
        include(s);
        if (!s.raised.empty())
            raised.insert(raised.end(), s.raised.begin(), s.raised.end());
        if constexpr (Drawn)
            appendDrawing(s);
        advance += s.advance;
    }

    // The runs of `s`, placed after this segment's pen (before it moves on).
    void appendDrawing(const Segment& s)
    {
        SegmentDrawing& d = drawing;
        const SegmentDrawing& sd = s.drawing;
        if (sd.runs.empty() && sd.text.empty())  // measured for its size alone
            return;
        // A stretch drawn by no run (a tab) ends the run before it: runs continue each
        // other only where the pen did not move between them.
        const bool hadRuns = !d.runs.empty();
        for (std::size_t i = 0; i < sd.runs.size(); ++i) {
            MTextRun run = sd.runs[i];
            run.x += advance;
            const bool joins = i == 0 && d.joinable && sd.startJoinable && !d.runs.empty() &&
                               d.runRaises.back().align == 0 && sd.runRaises[i].align == 0 &&
                               continues(d.runs.back(), run);
            if (joins) {
                d.runs.back().text += run.text;
            } else {
                d.runs.push_back(std::move(run));
                d.runRaises.push_back(sd.runRaises[i]);
            }
        }
        if (!hadRuns)
            d.startJoinable = d.startJoinable && (sd.runs.empty() ? s.advance == 0.0 : sd.startJoinable);
        d.joinable = sd.runs.empty() ? d.joinable && s.advance == 0.0 : sd.joinable;
        d.text += sd.text;
    }

    static bool continues(const MTextRun& a, const MTextRun& b)
    {
        return a.font == b.font && a.height == b.height && a.widthFactor == b.widthFactor && a.oblique == b.oblique &&
               a.tracking == b.tracking && a.lines == b.lines && a.baselineDy == 0.0 && b.baselineDy == 0.0;
    }
};

// Contents kept for the next layout, let go once a very long paragraph has grown them:
// not held for the short ones after it.
template <class Kept>
struct LetGoIfLong {
    Kept& kept;
    ~LetGoIfLong()
    {
        if (kept.chars.capacity() > kKeptCharsAtMost)
            kept = Kept{};
    }
};

using KeptLines = KeptParagraphs<PlainLine>;

// The runs of blanks measured last on this thread in the two styles met last, by the
// number of the style it was measured in (WordStyle::id) and its count of spaces: the
// paragraphs after it bring the same one back, in a style or two.
struct KeptBlank {
    std::uint64_t style = 0;  // 0: none yet
    std::size_t length = 0;
    PlainSegment blank;
};
struct KeptBlanks {
    KeptBlank blanks[2];
    unsigned last = 0;  // the one found or measured last

    // The run of `length` spaces in `room` (which holds them) measured in the style.
    template <class Measure>
    const PlainSegment& of(const WordStyle& style, std::size_t length, const Measure& measure)
    {
        if (KeptBlank& k = blanks[last]; k.style == style.id && k.length == length)
            return k.blank;
        last ^= 1u;
        KeptBlank& k = blanks[last];
        if (k.style != style.id || k.length != length) {
            k.blank = measure();
            k.style = style.id;
            k.length = length;
        }
        return k.blank;
    }
};
KeptBlanks& keptBlanks()
{
    thread_local KeptBlanks kept;  // nothing to destroy when a thread ends
    return kept;
}

// The style plain contents' words are measured in (their own font and format
// throughout), kept per thread for the two fonts and formats met last, by the font, the
// font cache's generation and the bits of the height, width factor and oblique angle
// (plain contents have no tracking or mirrors): a drawing's paragraphs come in a style
// or two, in turn. A style's number stands for that style alone, for as long as it is kept.
const WordStyle& plainStyleOf(const Font& font, const MTextFormat& base)
{
    struct Kept {
        const Font* font = nullptr;  // null: empty
        std::uint64_t generation = 0;
        std::uint64_t bits[3] = {};
        std::optional<WordStyle> style;
    };
    struct Styles {
        Kept kept[2];
        unsigned last = 0;
    };
    thread_local Styles styles;  // nothing to destroy when a thread ends
    std::uint64_t bits[3];
    std::memcpy(&bits[0], &base.height, sizeof bits[0]);
    std::memcpy(&bits[1], &base.widthFactor, sizeof bits[1]);
    std::memcpy(&bits[2], &base.oblique, sizeof bits[2]);
    const std::uint64_t generation = fontGenerationNow();
    const auto holds = [&](const Kept& k) {
        return k.font == &font && ((k.bits[0] ^ bits[0]) | (k.bits[1] ^ bits[1]) | (k.bits[2] ^ bits[2])) == 0 &&
               k.generation == generation;
    };
    if (holds(styles.kept[styles.last]))
        return *styles.kept[styles.last].style;
    styles.last ^= 1u;
    Kept& k = styles.kept[styles.last];
    if (!holds(k)) {
        k.style.emplace(font, styleOf(base));
        k.font = &font;
        k.generation = generation;
        std::memcpy(k.bits, bits, sizeof bits);
    }
    return *k.style;
}

// The code points of the words of plain paragraphs not kept, measured one by one: kept
// for the next layout, as the parsed contents are.
struct PlainWords {
    std::u32string chars;
};
KeptForReuse<PlainWords>& keptPlainWords()
{
    static KeptForReuse<PlainWords> kept;
    return kept;
}

// What layouts keep for the next one (see Layout::run).
KeptForReuse<MTextContents>& keptContents()
{
    static KeptForReuse<MTextContents> kept;
    return kept;
}

// Without `KeepLines` only the size is worked out: no line, run or text is kept.
template <bool KeepLines>
class Layout {
    using Segment = qvsim::Segment<KeepLines>;

public:
    Layout(const Font& font, std::string_view drawingFolder, double height, double definedWidth, double lineSpacing,
           double widthFactor, double oblique)
        : m_font(font), m_folder(drawingFolder), m_height(height), m_definedWidth(definedWidth),
          m_spacing(lineSpacing), m_pitch(kPitchPerHeight * height * lineSpacing)
    {
        m_base.height = height;
        m_base.widthFactor = widthFactor;
        m_base.oblique = oblique;
    }

    MTextLayout run(std::wstring_view contents)
    {
        if constexpr (!KeepLines) {
            if (contents.empty())
                return {};
            if (runPlain(contents))
                return std::move(m_out);
            restart();
        }
        // The parsed contents are kept from one layout to the next, to be parsed into
        // again without allocating.
        KeptForReuse<MTextContents>::Lease lease(keptContents());
        MTextContents& parsed = *lease;
        const LetGoIfLong<MTextContents> letGo{parsed};
        parseMTextContents(contents, m_base, parsed);
        m_parsed = &parsed;
        if (parsed.paragraphs.size() == 1 && parsed.paragraphs.front().pieceCount == 0)
            return {};
        resolveFonts(parsed.fonts);
        for (const MTextParagraph& p : parsed.paragraphs)
            layParagraph(p);
        finish();
        return std::move(m_out);
    }

private:
    // Contents with no code but breaks (see readPlainParagraph) laid out from their
    // characters, paragraph by paragraph, with no parse: the same pieces, measured and
    // placed by the same steps as layParagraph's, in the paragraph's own format and with
    // no options throughout. False, with the lines so far to be dropped (restart), when
    // a code shows the contents are not plain after all.
    bool runPlain(std::wstring_view contents)
    {
        const WordStyle& style = plainStyleOf(m_font, m_base);
        std::uint64_t widthBits;
        std::memcpy(&widthBits, &m_definedWidth, sizeof widthBits);
        const std::uint64_t seed = KeptLines::seedOf(style.id, widthBits);
        std::optional<KeptForReuse<PlainWords>::Lease> words;  // taken for the first paragraph not kept
        for (std::size_t start = 0, place = 0;; ++place) {
            // A paragraph whose lines were found at its place last is compared as it is
            // read (see KeptParagraphs::findAt), with its break after it.
            std::size_t next = 0;
            const auto endsAfter = [&](std::size_t length) {
                next = plainBreakAt(contents, start + length);
                return next != 0;
            };
            if (const KeptLines::Lines* kept = KeptLines::findAt(style.id, widthBits, seed, place,
                                                                 contents.data() + start, contents.size() - start,
                                                                 endsAfter)) {
                emitKept(*kept);
            } else {
                const PlainParagraph read = readPlainParagraph(contents, start, seed);
                if (!read.plain)
                    return false;
                const KeptLines::Key key{style.id, widthBits, contents.substr(start, read.end - start), read.hash};
                layPlainParagraph(style, key, place, words);
                next = read.next;
            }
            if (next == PlainParagraph::kNoNext)
                break;
            start = next;
        }
        if (words && (**words).chars.capacity() > kKeptCharsAtMost)
            **words = PlainWords{};
        finish();
        return true;
    }

    // The state of a fresh layout, for the parse after a plain read that found a code.
    void restart()
    {
        m_plainHeights = true;
        m_lowest = 0.0;
        m_lineCount = 0;
        m_widest = 0.0;
        m_lastBaseline = 0.0;
        m_out = MTextLayout{};
    }

    PlainSegment measured(const WordStyle& style, std::u32string_view chars) const
    {
        PlainSegment s;
        s.includeBox(measureWord(style, chars), m_base.height);
        return s;
    }

    // layParagraph for plain pieces, which alternate between words and runs of spaces.
    // The blanks between words are nearly always one and the same run: its measure is
    // kept per thread, by the style's number and its length (the run is spaces alone). A
    // short paragraph's lines are kept for the next layouts (see kept_paragraphs.h) and
    // placed as they were made, each line from the same indent.
    void layPlainParagraph(const WordStyle& style, const KeptLines::Key& key, std::size_t place,
                           std::optional<KeptForReuse<PlainWords>::Lease>& words)
    {
        const MTextParagraph& paragraph = kPlainParagraph;
        if (key.keepable()) {
            if (const KeptLines::Lines* kept = KeptLines::find(key, place)) {
                emitKept(*kept);
                return;
            }
        }
        m_emitted.count = 0;
        // A short paragraph's code points fit on the stack; a longer one's go to kept room.
        char32_t local[kLocalChars];
        char32_t* room = local;
        if (key.chars.size() > kLocalChars) {
            if (!words)
                words.emplace(keptPlainWords());
            std::u32string& kept = (**words).chars;
            if (kept.size() < key.chars.size())
                kept.resize(key.chars.size());
            room = kept.data();
        }
        layPlainPieces(paragraph, style, key.chars, room);
        // Only a paragraph met before (see kept_paragraphs.h).
        if (key.keepable() && m_emitted.count <= KeptLines::kMostLines && KeptLines::metBefore(key))
            KeptLines::keep(key, m_emitted);
    }

    // A kept paragraph's lines, each from the indent it was made at.
    void emitKept(const KeptLines::Lines& kept)
    {
        const MTextParagraph& paragraph = kPlainParagraph;
        double indent = paragraph.leftIndent + paragraph.firstIndent;
        for (std::size_t i = 0; i < kept.count; ++i) {
            emitPlain(kept.lines[i], indent);
            indent = paragraph.leftIndent;
        }
    }

    // The paragraph's words (the stretches between its spaces) and runs of spaces, each
    // measured as it comes: a word of characters below 128 straight from the style's
    // rows, any other turned into code points in `to` first.
    void layPlainPieces(const MTextParagraph& paragraph, const WordStyle& style, std::wstring_view chars,
                        char32_t* const to)
    {
        PlainSegment line;
        // The run of blanks since the last word, kept (KeptBlanks::of) until the next is
        // measured; null for none, which place and end take as kNoBlanks.
        const PlainSegment* spaces = nullptr;
        bool lineHasWord = false;
        double indent = paragraph.leftIndent + paragraph.firstIndent;
        AsciiRows* const rows = rowsFor(style);
        const std::size_t n = chars.size();
        for (std::size_t i = 0; i < n;) {
            std::size_t length = 0;
            if (chars[i] == L' ') {
                for (; i < n && chars[i] == L' '; ++i)
                    ++length;
                spaces = &keptBlanks().of(style, length, [&] {
                    std::fill_n(to, length, U' ');
                    return measured(style, std::u32string_view(to, length));
                });
                continue;
            }
            PlainSegment word;
            TextLineBox box;
            if (rows && (length = measureAsciiWord(style.measuring, *rows, chars.data() + i, n - i, box)) != 0) {
                i += length;
            } else {
                while (i < n && chars[i] != L' ') {
                    const wchar_t c = chars[i];
                    if (static_cast<std::uint32_t>(c) < 128) {
                        to[length++] = static_cast<char32_t>(c);
                        ++i;
                    } else {
                        to[length++] = takeCodePoint(chars, i);
                    }
                }
                box = measureWord(style, std::u32string_view(to, length));
            }
            word.includeBox(box, m_base.height);
            place(line, spaces ? *spaces : kNoBlanks, word, paragraph, indent, lineHasWord);
            spaces = nullptr;
        }
        end(line, spaces ? *spaces : kNoBlanks, paragraph, indent, lineHasWord);
    }

    // The rows a plain paragraph's words are measured from, found at the first word of
    // the layout; null where the style measures nothing or tracks (it never does here).
    AsciiRows* rowsFor(const WordStyle& style)
    {
        if (!m_rows && style.measuring.usable && style.measuring.tracking == 1.0)
            m_rows = &asciiRowsOf(*style.font, style.measuring.shear);
        return m_rows;
    }

    // A word after the blanks before it: on the line if it fits (or nothing wraps, or the
    // line has no word yet), else first on a new line, the blanks dropped.
    template <class Seg>
    void place(Seg& line, const Seg& spaces, const Seg& word, const MTextParagraph& paragraph, double& indent,
               bool& lineHasWord)
    {
        if (wraps() && lineHasWord && !fits(line, spaces, word, indent, paragraph.rightIndent)) {
            emit(line, paragraph, indent);
            line = Seg{};
            indent = paragraph.leftIndent;
        } else {
            line.append(spaces);
        }
        line.append(word);
        lineHasWord = true;
    }

    // Blanks that end the paragraph count unless they would overrun the width.
    template <class Seg>
    void end(Seg& line, const Seg& spaces, const MTextParagraph& paragraph, double indent, bool lineHasWord)
    {
        if (!wraps() || !lineHasWord || fits(line, spaces, Extents{}, indent, paragraph.rightIndent))
            line.append(spaces);
        emit(line, paragraph, indent);
    }

    std::u32string_view charsOf(const MTextPiece& piece) const { return m_parsed->text(piece.text); }

    void resolveFonts(const std::vector<MTextFontChoice>& fonts)
    {
        m_fonts.assign(1, &m_font);
        for (std::size_t i = 1; i < fonts.size(); ++i)
            m_fonts.push_back(
                &findFontFace(FaceRequest{fonts[i].name, fonts[i].bold, fonts[i].italic, std::string(m_folder), &m_font}));
    }

    const Font& fontOf(const MTextFormat& f) const
    {
        return f.font >= 0 && static_cast<std::size_t>(f.font) < m_fonts.size()
                   ? *m_fonts[static_cast<std::size_t>(f.font)]
                   : m_font;
    }

    void addRun(Segment& s, std::wstring text, double x, double dy, const MTextFormat& f, double heightShare) const
    {
        const TextLineStyle style = styleOf(f, heightShare);
        // A stack's parts are drawn without the lines of the text around them.
        const unsigned lines = heightShare == 1.0 ? f.lines : 0u;
        s.drawing.runs.push_back(MTextRun{std::move(text), x, dy, &fontOf(f), style.height, style.widthFactor,
                                          style.oblique, style.tracking, lines});
        s.drawing.runRaises.push_back(Raise{f.height, f.align});
    }

    // The piece's ink goes with the baseline, or, aligned in its line, is kept apart.
    Extent& ysFor(Segment& s, const MTextFormat& f) const
    {
        if (f.align == 0)
            return s.ys;
        s.raised.push_back(RaisedInk{{}, Raise{f.height, f.align}});
        return s.raised.back().ys;
    }

    // `to.append(measure(piece))`, worked out in place where only the size is wanted and
    // the piece is words or blanks on the baseline: the same sums in the same order.
    void appendMeasured(Segment& to, const MTextPiece& piece) const
    {
        const MTextFormat& f = piece.format;
        if (KeepLines || piece.kind == MTextPiece::Kind::Stack || f.align != 0) {
            to.append(measure(piece));
            return;
        }
        to.includeBox(measureWord(fontOf(f), charsOf(piece), styleOf(f)), f.height);
    }

    Segment measure(const MTextPiece& piece) const
    {
        const MTextFormat& f = piece.format;
        const Font& font = fontOf(f);
        Segment s;
        s.tallest = f.height;
        if (piece.kind != MTextPiece::Kind::Stack) {
            const TextLineBox box = measureWord(font, m_parsed->text(piece.text), styleOf(f));
            s.addBox(box, 0.0, 0.0, ysFor(s, f));
            s.advance = box.advance;
            if constexpr (KeepLines) {
                s.drawing.text = wide(m_parsed->text(piece.text));
                addRun(s, s.drawing.text, 0.0, 0.0, f, 1.0);
            }
            return s;
        }
        const TextLineStyle small = styleOf(f, kStackScale);
        const std::u32string_view topChars = m_parsed->text(piece.top), bottomChars = m_parsed->text(piece.bottom);
        const TextLineBox top = measureCodePoints(font, topChars, small);
        const TextLineBox bottom = measureCodePoints(font, bottomChars, small);
        double topX = 0.0, bottomX = 0.0;
        if (piece.separator == U'#') {
            bottomX = top.advance;
            s.advance = top.advance + bottom.advance;
        } else {
            s.advance = std::max(top.advance, bottom.advance);
            if (piece.separator == U'/') {
                topX = (s.advance - top.advance) / 2.0;
                bottomX = (s.advance - bottom.advance) / 2.0;
            }
        }
        const double raise = kStackRaise * f.height;
        Extent& ys = ysFor(s, f);
        s.addBox(top, topX, raise, ys);
        s.addBox(bottom, bottomX, 0.0, ys);
        if constexpr (KeepLines) {
            addRun(s, wide(topChars), topX, raise, f, kStackScale);
            addRun(s, wide(bottomChars), bottomX, 0.0, f, kStackScale);
            s.drawing.text = wide(topChars) + L"/" + wide(bottomChars);
        }
        return s;
    }

    // The next tab stop after x (from the frame's left edge): the paragraph's own stops,
    // then multiples of 4 x the text height.
    double nextTabStop(const MTextParagraph& paragraph, double x) const
    {
        for (double stop : paragraph.tabStops)
            if (stop > x)
                return stop;
        const double interval = kTabsPerHeight * m_height;
        return (std::floor(x / interval) + 1.0) * interval;
    }

    // Spaces and tabs between two words, measured where they begin on the line: `at`
    // from the line's start, which is `indent` from the frame's left edge.
    Segment measureBlanks(const MTextParagraph& paragraph, std::span<const MTextPiece> blanks, double at,
                          double indent) const
    {
        Segment s;
        for (const MTextPiece& piece : blanks) {
            if (piece.kind != MTextPiece::Kind::Tab) {
                appendMeasured(s, piece);
                continue;
            }
            Segment tab;
            tab.tallest = piece.format.height;
            tab.advance = nextTabStop(paragraph, indent + at + s.advance) - (indent + at + s.advance);
            tab.xs.include(0.0);
            tab.xs.include(tab.advance);
            tab.ys.include(0.0);
            if constexpr (KeepLines)
                tab.drawing.text = L"\t";
            s.append(tab);
        }
        return s;
    }

    bool wraps() const { return m_definedWidth > 0.0; }

    // Whether the line, started at `indent`, with the spaces and the word after it stays
    // within the width less the right indent; worked out from the extents alone, so that
    // a long paragraph is not copied per word.
    bool fits(const Extents& line, const Extents& spaces, const Extents& word, double indent, double rightIndent) const
    {
        Extent xs = line.xs;
        auto add = [&xs](const Extent& e, double at) {
            if (!e.empty) {
                xs.include(at + e.min);
                xs.include(at + e.max);
            }
        };
        add(spaces.xs, line.advance);
        add(word.xs, line.advance + spaces.advance);
        const double left = xs.empty ? std::min(0.0, indent) : std::min(0.0, indent + xs.min);
        const double right = xs.empty ? std::max(0.0, indent) : std::max(0.0, indent + xs.max);
        return right - left <= (m_definedWidth - rightIndent) * (1.0 + 1e-12);
    }

    void layParagraph(const MTextParagraph& paragraph)
    {
        layParagraph(paragraph, m_parsed->piecesOf(paragraph));
    }

    void layParagraph(const MTextParagraph& paragraph, std::span<const MTextPiece> pieces)
    {
        Segment line, word;
        // The blanks since the last word are pieces next to each other.
        std::size_t firstBlank = 0, blankCount = 0;
        bool lineHasWord = false, inWord = false;
        // The first line starts at the first-line indent past the left one, the rest at
        // the left indent.
        double indent = paragraph.leftIndent + paragraph.firstIndent;
        auto placeWord = [&] {
            if (!inWord)
                return;
            place(line, measureBlanks(paragraph, pieces.subspan(firstBlank, blankCount), line.advance, indent), word,
                  paragraph, indent, lineHasWord);
            word = Segment{};
            blankCount = 0;
            inWord = false;
        };
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const MTextPiece& piece = pieces[i];
            if (piece.kind == MTextPiece::Kind::Space || piece.kind == MTextPiece::Kind::Tab) {
                placeWord();
                firstBlank = blankCount == 0 ? i : firstBlank;
                ++blankCount;
            } else {
                appendMeasured(word, piece);
                inWord = true;
            }
        }
        placeWord();
        end(line, measureBlanks(paragraph, pieces.subspan(firstBlank, blankCount), line.advance, indent), paragraph,
            indent, lineHasWord);
    }

    // A plain paragraph's line is placed from what it keeps of it, as a kept one is.
    void emit(const PlainSegment& s, const MTextParagraph&, double indent)
    {
        const PlainLine line{s.leftEdge(), s.rightEdge(), s.ys.min, !s.ys.empty};
        if (m_emitted.count < KeptLines::kMostLines)
            m_emitted.lines[m_emitted.count] = line;
        ++m_emitted.count;
        emitPlain(line, indent);
    }

    // emit for a line of plain contents, kept or just made. Every such line is as high as
    // the text (its pieces' height, or for an empty one its paragraph's, is the text's),
    // so that emit would place its baseline a pitch per line before it below the first.
    void emitPlain(const PlainLine& s, double indent)
    {
        const double left = std::min(0.0, indent + s.left);
        const double width = indent + s.right - left;
        const double baselineY = -m_height - static_cast<double>(m_lineCount) * m_pitch;
        if (s.inked)
            m_lowest = std::min(m_lowest, baselineY + s.lowest);
        ++m_lineCount;
        m_widest = std::max(m_widest, width);
        m_lastBaseline = baselineY;
    }

    // A line whose start lies `indent` from the frame's left edge: it spans from that edge
    // (or from its ink or a hanging indent further left) to its right edge. `Seg` is a
    // Segment (plain lines go through emitPlain).
    template <class Seg>
    void emit(const Seg& s, const MTextParagraph& paragraph, double indent)
    {
        // A line's height is its tallest piece's; an empty line has the paragraph's.
        const double height = s.tallest > 0.0 ? s.tallest : paragraph.start.height;
        const double left = std::min(0.0, indent + s.leftEdge());
        const double width = indent + s.rightEdge() - left;
        m_plainHeights = m_plainHeights && height == m_height;
        const double baselineY = m_plainHeights ? -m_height - static_cast<double>(m_lineCount) * m_pitch
                                 : m_lineCount == 0 ? -height
                                                    : m_lastBaseline - kPitchPerHeight * height * m_spacing;
        Extent ys = s.ys;
        [[maybe_unused]] auto upOf = [height](const Raise& r) { return kAlignShare[r.align] * (height - r.height); };
        if constexpr (std::is_same_v<Seg, Segment>) {
            for (const RaisedInk& r : s.raised) {
                if (!r.ys.empty) {
                    ys.include(r.ys.min + upOf(r.raise));
                    ys.include(r.ys.max + upOf(r.raise));
                }
            }
        }
        if (!ys.empty)
            m_lowest = std::min(m_lowest, baselineY + ys.min);
        ++m_lineCount;
        m_widest = std::max(m_widest, width);
        m_lastBaseline = baselineY;
        if constexpr (KeepLines) {
            MTextLine line;
            line.leftEdge = left - indent;
            line.width = width;
            line.x = indent - left;
            line.baselineY = baselineY;
            line.runs = s.drawing.runs;
            for (std::size_t i = 0; i < line.runs.size(); ++i)
                if (s.drawing.runRaises[i].align != 0)
                    line.runs[i].baselineDy += upOf(s.drawing.runRaises[i]);
            line.text = s.drawing.text;
            line.align = paragraph.align;
            m_out.lines.push_back(std::move(line));
        }
    }

    void finish()
    {
        m_out.actualWidth = m_widest;
        if (m_lineCount > 0)
            m_out.actualHeight = -std::min(m_lowest, m_lastBaseline);
    }

    const Font& m_font;
    std::string_view m_folder;
    const MTextContents* m_parsed = nullptr;
    double m_height, m_definedWidth, m_spacing, m_pitch;
    MTextFormat m_base;
    std::vector<const Font*> m_fonts;
    bool m_plainHeights = true;
    KeptLines::Lines m_emitted;  // the lines of the plain paragraph being laid out, to keep
    AsciiRows* m_rows = nullptr;  // see rowsFor
    double m_lowest = 0.0;
    std::int64_t m_lineCount = 0;  // signed, to be turned into a double in one step
    double m_widest = 0.0;
    double m_lastBaseline = 0.0;
    MTextLayout m_out;
};

// The arguments held within their ranges (see the header); false for no layout at all.
bool usableArguments(double textHeight, double& definedWidth, double& lineSpacingFactor, double& widthFactor,
                     double& oblique)
{
    if (!std::isfinite(textHeight) || textHeight <= 0.0)
        return false;
    if (!std::isfinite(definedWidth) || definedWidth < 0.0)
        definedWidth = 0.0;
    lineSpacingFactor = std::isfinite(lineSpacingFactor) ? std::clamp(lineSpacingFactor, 0.25, 4.0) : 1.0;
    if (!std::isfinite(widthFactor) || widthFactor <= 0.0)
        widthFactor = 1.0;
    if (!std::isfinite(oblique))
        oblique = 0.0;
    return true;
}

}  // namespace

MTextLayout layoutMText(const Font& font, std::wstring_view contents, double textHeight,
                        double definedWidth, double lineSpacingFactor, double widthFactor,
                        double oblique, std::string_view drawingFolder)
{
    if (!usableArguments(textHeight, definedWidth, lineSpacingFactor, widthFactor, oblique))
        return {};
    return Layout<true>(font, drawingFolder, textHeight, definedWidth, lineSpacingFactor, widthFactor, oblique)
        .run(contents);
}

MTextSize measureMText(const Font& font, std::wstring_view contents, double textHeight, double definedWidth,
                       double lineSpacingFactor, double widthFactor, double oblique, std::string_view drawingFolder)
{
    if (!usableArguments(textHeight, definedWidth, lineSpacingFactor, widthFactor, oblique))
        return {};
    const MTextLayout size =
        Layout<false>(font, drawingFolder, textHeight, definedWidth, lineSpacingFactor, widthFactor, oblique)
            .run(contents);
    return {size.actualWidth, size.actualHeight};
}

MTextLayout layoutMText(const FontSpec& font, std::wstring_view contents, double textHeight,
                        double definedWidth, double lineSpacingFactor, double widthFactor,
                        double oblique)
{
    return layoutMText(findFont(font), contents, textHeight, definedWidth, lineSpacingFactor,
                       widthFactor, oblique, font.drawingFolder);
}

double alignedLineX(const MTextLine& line, double frameWidth, int column)
{
    const double room = frameWidth - line.width;
    const int placed = line.align >= 0 ? line.align : column;
    const double shift = placed == 1 ? room / 2.0 : placed == 2 ? room : 0.0;
    return line.x + shift;
}

}  // namespace qvsim
