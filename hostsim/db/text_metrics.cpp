// Text measures of records through the geometry library's fonts.
#include "hostsim/db/text_metrics.h"

#include <cstring>

#include "hostsim/db/database.h"

namespace qvsim {

FontSpec fontSpecOf(NameRef style, const Database* db)
{
    FontSpec spec;
    if (db) {
        spec.drawingFolder = db->folder;
        if (const TextStyle* s = db->styleOf(style))
            spec.fontFile = s->font;
    }
    return spec;
}

const Font& fontOf(NameRef style, const Database* db)
{
    static const std::string none;
    const TextStyle* s = db ? db->styleOf(style) : nullptr;
    return findFont(s ? s->font : none, db ? db->folder : none);
}

TextLineStyle lineStyleOf(const TextRecord& t)
{
    return {t.height, t.widthFactor, t.oblique, t.mirrorX, t.mirrorY};
}

TextLineBox measureLine(const LineSpec& spec, const Database* db)
{
    return measureTextLine(fontOf(spec.style, db), spec.text, spec.line);
}

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TextLineBox measureLineOf(const TextRecord& t, const LineSpec& spec, const Database* db)
{
    // A spec made from the record's own string (as the settling makes it) needs no
    // comparison of its characters.
    const bool ownText = spec.text.data() == t.text.data() && spec.text.size() == t.text.size();
    if ((!ownText && spec.text != std::wstring_view(t.text)) || spec.line.tracking != 1.0)
        return measureLine(spec, db);
    const Font& font = fontOf(spec.style, db);
    const auto generation = static_cast<std::uint32_t>(fontCacheGeneration());
    TextBoxMemo& memo = t.boxMemo;
    const TextLineStyle& line = spec.line;
    if (memo.font == &font && memo.fontGeneration == generation && sameBits(memo.height, line.height) &&
        sameBits(memo.widthFactor, line.widthFactor) && sameBits(memo.oblique, line.oblique) &&
        memo.mirrorX == line.mirrorX && memo.mirrorY == line.mirrorY) {
        TextLineBox box;
        box.xMin = memo.xMin;
        box.yMin = memo.yMin;
        box.xMax = memo.xMax;
        box.yMax = memo.yMax;
        box.advance = memo.advance;
        box.mirroredX = line.mirrorX;
        box.mirroredY = line.mirrorY;
        return box;
    }
    const TextLineBox box = measureTextLine(font, spec.text, line);
    memo = {&font, generation, line.mirrorX, line.mirrorY, line.height, line.widthFactor, line.oblique,
            box.xMin, box.yMin, box.xMax, box.yMax, box.advance};
    return box;
}

TextLineBox measureTextRecord(const TextRecord& t, const Database* db)
{
    return measureLineOf(t, {t.style, t.text, lineStyleOf(t)}, db);
}

MTextLayout layoutMTextRecord(const MTextRecord& m, const Database* db)
{
    double widthFactor = 1.0, oblique = 0.0;
    if (const TextStyle* s = db ? db->styleOf(m.style) : nullptr) {
        widthFactor = s->widthFactor;
        oblique = s->oblique;
    }
    return layoutMText(fontOf(m.style, db), m.contents, m.textHeight, m.width, m.lineSpacingFactor, widthFactor,
                       oblique, db ? std::string_view(db->folder) : std::string_view());
}

MTextSize mtextSizeOf(const MTextRecord& m, const Database* db)
{
    double widthFactor = 1.0, oblique = 0.0;
    if (const TextStyle* s = db ? db->styleOf(m.style) : nullptr) {
        widthFactor = s->widthFactor;
        oblique = s->oblique;
    }
    const Font& font = fontOf(m.style, db);
    MTextSizeMemo& memo = m.sizeMemo;
    if (memo.font != &font || memo.fontGeneration != fontCacheGeneration() || memo.textHeight != m.textHeight || memo.width != m.width ||
        memo.lineSpacingFactor != m.lineSpacingFactor || memo.widthFactor != widthFactor || memo.oblique != oblique ||
        memo.contentsLength != m.contents.size()) {
        const MTextSize size =
            measureMText(font, m.contents, m.textHeight, m.width, m.lineSpacingFactor, widthFactor, oblique,
                         db ? std::string_view(db->folder) : std::string_view());
        memo = {&font, fontCacheGeneration(), m.textHeight, m.width, m.lineSpacingFactor, widthFactor, oblique, m.contents.size(),
                size.actualWidth, size.actualHeight};
    }
    return {memo.actualWidth, memo.actualHeight};
}

}  // namespace qvsim
