// Text measures of records through the geometry library's fonts.
#include "hostsim/db/text_metrics.h"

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

TextLineStyle lineStyleOf(const TextRecord& t)
{
    return {t.height, t.widthFactor, t.oblique, t.mirrorX, t.mirrorY};
}

TextLineBox measureLine(const LineSpec& spec, const Database* db)
{
    return measureTextLine(findFont(fontSpecOf(spec.style, db)), spec.text, spec.line);
}

TextLineBox measureTextRecord(const TextRecord& t, const Database* db)
{
    return measureLine({t.style, t.text, lineStyleOf(t)}, db);
}

MTextLayout layoutMTextRecord(const MTextRecord& m, const Database* db)
{
    double widthFactor = 1.0, oblique = 0.0;
    if (const TextStyle* s = db ? db->styleOf(m.style) : nullptr) {
        widthFactor = s->widthFactor;
        oblique = s->oblique;
    }
    return layoutMText(findFont(fontSpecOf(m.style, db)), m.contents, m.textHeight, m.width,
                       m.lineSpacingFactor, widthFactor, oblique);
}

}  // namespace qvsim
