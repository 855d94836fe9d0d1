// Measures of the database's text objects with their style's font: the one place where
// records meet the geometry library (hostsim/geometry).
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "hostsim/db/database.h"
#include "hostsim/db/paragraph_styles.h"
#include "hostsim/db/records.h"
#include "hostsim/geometry/font_registry.h"
#include "hostsim/geometry/mtext_layout.h"
#include "hostsim/geometry/text_justify.h"
#include "hostsim/geometry/text_measure.h"

namespace qvsim {

// The font of a style: its font file, looked up beside the drawing first. A style the
// drawing lacks (or no drawing) gives the fallback font.
FontSpec fontSpecOf(NameRef style, const Database* db);
const Font& fontOf(NameRef style, const Database* db);

// The font of a style found already (null: none, or no drawing: the default font).
const Font& fontOfStyle(const TextStyle* style, const Database* db);
// The same inline for the font found last, which is the one nearly every text of a
// command asks for; the names are compared, so a style or folder changed since finds its
// own font. For the single-line text's measures, which make no other call on the way.
[[gnu::always_inline]] inline const Font& lineFontOfStyle(const TextStyle* style, const Database* db)
{
    const std::string_view file = style ? std::string_view(style->font) : std::string_view();
    const std::string_view folder = db ? std::string_view(db->folder.str()) : std::string_view();
    if (const Font* last = lastFontFound(file, folder))
        return *last;
    return findFont(file, folder);
}

// True when the box memo was measured in that font, of that font cache generation, at
// the line's sizes and mirrors (compared by their bits) and with no tracking: its box is
// then the line's box, the record's own text being the line's.
inline bool memoHolds(const TextBoxMemo& memo, const Font& font, std::uint32_t generation, const TextLineStyle& line)
{
    const auto same = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    return memo.font == &font && memo.fontGeneration == generation && same(memo.height, line.height) &&
           same(memo.widthFactor, line.widthFactor) && same(memo.oblique, line.oblique) &&
           memo.mirrorX == line.mirrorX && memo.mirrorY == line.mirrorY && line.tracking == 1.0;
}

// The box a memo that holds gives, read in the frame of the line's mirrors.
inline TextLineBox boxOfMemo(const TextBoxMemo& memo, bool mirrorX, bool mirrorY)
{
    TextLineBox box;
    box.xMin = memo.xMin;
    box.yMin = memo.yMin;
    box.xMax = memo.xMax;
    box.yMax = memo.yMax;
    box.advance = memo.advance;
    box.mirroredX = mirrorX;
    box.mirroredY = mirrorY;
    return box;
}

// The record's own text measured in that font at the line's sizes (no tracking), kept
// in its memo: what the memo answers from then on.
TextLineBox measureIntoMemo(const TextRecord& t, const Font& font, const TextLineStyle& line);

// The box of the record's own text at its own sizes in the font of `style` (what
// db->styleOf answers for the record's style): its memo when that holds, else measured
// and kept. What measureTextRecord answers, inline for the memo.
[[gnu::always_inline]] inline TextLineBox measureOwnLine(const TextRecord& t, const TextStyle* style,
                                                         const Database* db)
{
    const Font& font = lineFontOfStyle(style, db);
    const TextLineStyle line{t.height, t.widthFactor, t.oblique, t.mirrorX, t.mirrorY};
    if (memoHolds(t.boxMemo, font, static_cast<std::uint32_t>(fontGenerationNow()), line))
        return boxOfMemo(t.boxMemo, line.mirrorX, line.mirrorY);
    return measureIntoMemo(t, font, line);
}

// What a single-line text is measured with.
struct LineSpec {
    NameRef style = nullptr;
    std::wstring_view text;
    TextLineStyle line;
};

// The box of a single-line text in its unrotated frame, relative to its start point.
// `style` is the table's entry for the style the LineSpec names, as db->styleOf
// answers it (null for none, or no drawing): a caller finds it once, and the font is
// found from it.
TextLineBox measureLine(const LineSpec& spec, const TextStyle* style, const Database* db);
// The same for a line whose text is the record's own (a list of the record, as the
// record's entity list gives it): the record's memo answers it when the font and sizes
// are those it was measured with, and keeps the new box otherwise. A LineSpec with
// another text is measured as measureLine does.
TextLineBox measureLineOf(const TextRecord& t, const LineSpec& spec, const TextStyle* style, const Database* db);
TextLineBox measureLineOf(const TextRecord& t, const LineSpec& spec, const Database* db);
TextLineBox measureTextRecord(const TextRecord& t, const Database* db);
TextLineStyle lineStyleOf(const TextRecord& t);

// The laid-out paragraph (the style gives the width factor and oblique angle); its size
// is remembered in the record as mtextSizeOf remembers it.
MTextLayout layoutMTextRecord(const MTextRecord& m, const Database* db);
// Its size alone, remembered in the record with what it was measured from, so that
// asking again costs no layout until the contents, a size, the style or the font change.
MTextSize mtextSizeMeasured(const MTextRecord& m, const Database* db);
// The same inline while the memo holds for the style kept under the measure stamp, with
// no look-up of the style or its font: the module asks a paragraph's width and height
// twice each in a row.
[[gnu::always_inline]] inline MTextSize mtextSizeOf(const MTextRecord& m, const Database* db)
{
    const MTextSizeMemo& memo = m.sizeMemo;
    if (isParagraphStyleNow(memo.styleSerial, m.style, db) && memo.textHeight == m.textHeight &&
        memo.width == m.width && memo.lineSpacingFactor == m.lineSpacingFactor &&
        memo.contentsLength == m.contents.size())
        return {memo.actualWidth, memo.actualHeight};
    return mtextSizeMeasured(m, db);
}

}  // namespace qvsim
