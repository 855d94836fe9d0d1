// Text measures of records through the geometry library's fonts.
#include "hostsim/db/text_metrics.h"

#include "hostsim/db/database.h"

namespace qvsim {

FontSpec fontSpecOf(NameRef style, const Database* db)
{
    FontSpec spec;
    if (db) {
        spec.drawingFolder = db->folder.str();
        if (const TextStyle* s = db->styleOf(style))
            spec.fontFile = s->font;
    }
    return spec;
}

const Font& fontOfStyle(const TextStyle* style, const Database* db) { return lineFontOfStyle(style, db); }

const Font& fontOf(NameRef style, const Database* db) { return fontOfStyle(db ? db->styleOf(style) : nullptr, db); }

TextLineStyle lineStyleOf(const TextRecord& t)
{
    return {t.height, t.widthFactor, t.oblique, t.mirrorX, t.mirrorY};
}

TextLineBox measureLine(const LineSpec& spec, const TextStyle* style, const Database* db)
{
    return measureTextLine(fontOfStyle(style, db), spec.text, spec.line);
}

TextLineBox measureLineOf(const TextRecord& t, const LineSpec& spec, const Database* db)
{
    return measureLineOf(t, spec, db ? db->styleOf(spec.style) : nullptr, db);
}

TextLineBox measureIntoMemo(const TextRecord& t, const Font& font, const TextLineStyle& line)
{
    const TextLineBox box = measureTextLine(font, t.text, line);
    t.boxMemo = {&font, static_cast<std::uint32_t>(fontGenerationNow()), line.mirrorX, line.mirrorY, line.height,
                 line.widthFactor, line.oblique, box.xMin, box.yMin, box.xMax, box.yMax, box.advance};
    return box;
}

TextLineBox measureLineOf(const TextRecord& t, const LineSpec& spec, const TextStyle* style, const Database* db)
{
    // A LineSpec made from the record's own string (as the settling makes it) needs no
    // comparison of its characters.
    const bool ownText = spec.text.data() == t.text.data() && spec.text.size() == t.text.size();
    if ((!ownText && spec.text != std::wstring_view(t.text)) || spec.line.tracking != 1.0)
        return measureLine(spec, style, db);
    const Font& font = lineFontOfStyle(style, db);
    const TextLineStyle& line = spec.line;
    if (memoHolds(t.boxMemo, font, static_cast<std::uint32_t>(fontGenerationNow()), line))
        return boxOfMemo(t.boxMemo, line.mirrorX, line.mirrorY);
    return measureIntoMemo(t, font, line);
}

TextLineBox measureTextRecord(const TextRecord& t, const Database* db)
{
    return measureOwnLine(t, db ? db->styleOf(t.style) : nullptr, db);
}

namespace {

// The memo as the style it would be measured in now finds it: measured in that font, in
// this generation of the font cache, with the record's sizes and the style's factors
// (compared by value), and of contents of the same length (a change of them forgets it).
bool memoHolds(const MTextSizeMemo& memo, const MTextRecord& m, const ParagraphStyle& style)
{
    return memo.font == style.font && memo.textHeight == m.textHeight && memo.width == m.width &&
           memo.lineSpacingFactor == m.lineSpacingFactor && memo.widthFactor == style.widthFactor &&
           memo.oblique == style.oblique && memo.contentsLength == m.contents.size() &&
           (memo.styleSerial == style.serial || servedInThisFontGeneration(memo.styleSerial));
}

void remember(const MTextRecord& m, const ParagraphStyle& style, double actualWidth, double actualHeight)
{
    m.sizeMemo = {style.font,        style.serial,  m.textHeight,      m.width,     m.lineSpacingFactor,
                  style.widthFactor, style.oblique, m.contents.size(), actualWidth, actualHeight};
}

std::string_view folderOf(const Database* db) { return db ? std::string_view(db->folder.str()) : std::string_view(); }

}  // namespace

// A picture lays out every paragraph it draws: the size comes with it, as measureMText
// would give it, and is kept for the commands that ask for it next.
MTextLayout layoutMTextRecord(const MTextRecord& m, const Database* db)
{
    const ParagraphStyle style = paragraphStyleOf(m.style, db);
    MTextLayout layout = layoutMText(*style.font, m.contents, m.textHeight, m.width, m.lineSpacingFactor,
                                     style.widthFactor, style.oblique, folderOf(db));
    remember(m, style, layout.actualWidth, layout.actualHeight);
    return layout;
}

MTextSize mtextSizeMeasured(const MTextRecord& m, const Database* db)
{
    const ParagraphStyle* kept = keptParagraphStyle(m.style, db);
    const ParagraphStyle style = kept ? *kept : paragraphStyleOf(m.style, db);
    if (memoHolds(m.sizeMemo, m, style)) {
        m.sizeMemo.styleSerial = style.serial;  // found again inline from now on
    } else {
        const MTextSize size = measureMText(*style.font, m.contents, m.textHeight, m.width, m.lineSpacingFactor,
                                            style.widthFactor, style.oblique, folderOf(db));
        remember(m, style, size.actualWidth, size.actualHeight);
    }
    return {m.sizeMemo.actualWidth, m.sizeMemo.actualHeight};
}

}  // namespace qvsim
