// Object descriptions for LIST and anything else that shows an object's properties.
#include "hostsim/app/entity_listing.h"

#include <cmath>

#include "hostsim/cmdline/sysvars.h"
#include "hostsim/cmdline/units_format.h"
#include "hostsim/db/opaque_entity.h"
#include "hostsim/db/database.h"
#include "hostsim/db/records.h"
#include "hostsim/geometry/coords.h"

namespace qvsim {

namespace {

// When formatLinear refuses the value, std::to_wstring stands in, so each number in a listing
// prints as something. Scale and width factors pass through here too and so follow LUNITS like
// lengths.
std::wstring distance(double v)
{
    std::wstring text;
    if (!formatLinear(v, linearUnits(), linearPrecision(), text))
        text = std::to_wstring(v);
    return text;
}

std::wstring angle(double radians)
{
    // The unit mode is fixed at 2 here, so a rotation does not change its look with LUNITS; its
    // precision still follows LUPREC. The acos(-1.0) is pi: a rotation of pi / 2 gives 90.
    std::wstring text;
    const double degrees = radians * 180.0 / std::acos(-1.0);
    if (!formatLinear(degrees, 2, linearPrecision(), text))
        text = std::to_wstring(degrees);
    return text;
}

std::wstring point(const Database& db, const QvGePoint3d& world)
{
    // The transform works on a copy because the record's own point must stay in world coordinates.
    // With a UCS moved to world 10,0,0 and not turned, world 12,5,0 is listed as 2,5,0.
    QvGePoint3d p = world;
    p.transformBy(worldToUcs(db.ucs()));
    return distance(p.x) + L"," + distance(p.y) + L"," + distance(p.z);
}

std::wstring nameOf(NameRef name) { return name ? *name : std::wstring(L"?"); }

std::wstring header(const QvDbImpObject& r)
{
    // This line starts without a break and the parts added later each begin with one, which keeps
    // describeEntity free of a leading or trailing break.
    std::wstring s = std::wstring(typeNameOf(r)) + L"  handle " + handleText(r.handle) + L"  layer " +
                     r.layerName();
    if (const NameRef style = styleOf(r))
        s += L"  style " + *style;
    if (r.annotative)
        s += L"  annotative";
    if (r.erased)
        s += L"  erased";
    return s;
}

std::wstring describeText(const Database& db, const TextRecord& t)
{
    std::wstring s = L"\n  text \"" + t.text + L"\"";
    if (!t.tag.empty())
        s += L"  tag " + static_cast<const std::wstring&>(t.tag);
    s += L"\n  height " + distance(t.height) + L"  rotation " + angle(t.rotation) + L"  width factor " +
         distance(t.widthFactor) + L"\n  justification " + justificationName(t.horzMode, t.vertMode) +
         L"\n  position " + point(db, t.position);
    // With both modes 0 (Left) the position alone is listed; any other pair adds the alignment
    // point.
    if (t.horzMode != 0 || t.vertMode != 0)
        s += L"\n  alignment point " + point(db, t.alignment);
    return s;
}

}  // namespace

std::wstring justificationName(int horzMode, int vertMode)
{
    // Vertical 0 names the text by one word from horizontal 0 to 5. Otherwise the name is a row
    // letter and a column letter: horizontal 1 with vertical 2 gives "M" + "C" = "MC".
    if (vertMode == 0) {
        static const wchar_t* const baseline[] = {L"Left", L"Center", L"Right", L"Align", L"Middle", L"Fit"};
        return horzMode >= 0 && horzMode <= 5 ? baseline[horzMode] : L"?";
    }
    static const wchar_t* const rows[] = {L"B", L"M", L"T"};  // vertical 1, 2, 3
    static const wchar_t* const columns[] = {L"L", L"C", L"R"};
    // Both modes are checked before they index the tables. Horizontal 3 to 5 have names only at
    // vertical 0, so 3 with 1 gives "?".
    if (vertMode < 1 || vertMode > 3 || horzMode < 0 || horzMode > 2)
        return L"?";
    return std::wstring(rows[vertMode - 1]) + columns[horzMode];
}

std::wstring attachmentName(int attachment)
{
    static const wchar_t* const names[] = {L"TL", L"TC", L"TR", L"ML", L"MC", L"MR", L"BL", L"BC", L"BR"};
    return attachment >= 1 && attachment <= 9 ? names[attachment - 1] : L"?";
}

std::wstring describeEntity(const Database& db, const QvDbImpObject& r)
{
    std::wstring s = header(r);
    // The kind decides which record type the object is viewed as, so a case and its as...Record
    // call must stay matched. A kind without a case would yield the header alone.
    switch (r.kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute:
        s += describeText(db, asTextRecord(r));
        break;
    case EntityKind::MText: {
        const MTextRecord& m = asMTextRecord(r);
        s += L"\n  contents \"" + m.contents + L"\"\n  height " + distance(m.textHeight) + L"  width " +
             distance(m.width) + L"\n  justification " + attachmentName(m.attachment) + L"\n  location " +
             point(db, m.location);
        break;
    }
    case EntityKind::RText: {
        const RTextRecord& t = asRTextRecord(r);
        s += L"\n  contents \"" + t.contents + L"\"\n  height " + distance(t.height) + L"  rotation " +
             angle(t.rotation) + L"\n  position " + point(db, t.position);
        break;
    }
    case EntityKind::BlockReference: {
        const InsertRecord& b = asInsertRecord(r);
        s += L"\n  block " + nameOf(b.block) + L"  scale " + distance(b.scale.x) + L"," + distance(b.scale.y) +
             L"," + distance(b.scale.z) + L"  rotation " + angle(b.rotation) + L"\n  position " +
             point(db, b.position);
        // Attributes are held as object indexes, and one that finds no object is left out.
        for (std::uint32_t index : b.attributes)
            if (const QvDbImpObject* a = db.object(index)) {
                std::wstring lines = describeEntity(db, *a);
                // Each break gains two blanks, and the step of 3 passes the text just inserted; a
                // smaller step of 0 would find the same break for ever.
                for (std::size_t at = 0; (at = lines.find(L'\n', at)) != std::wstring::npos; at += 3)
                    lines.replace(at, 1, L"\n  ");
                s += L"\n  " + lines;
            }
        break;
    }
    case EntityKind::Line: {
        const LineRecord& l = asLineRecord(r);
        s += L"\n  from " + point(db, l.start) + L"  to " + point(db, l.end);
        break;
    }
    case EntityKind::Opaque: {
        // Kept as the file had it; what the host knows of it is its outline.
        const OpaqueRecord& o = asOpaqueRecord(r);
        s += L"\n  kept as read";
        // The check must come first, as front() needs at least one point.
        if (!o.outline.empty())
            s += L"; outline of " + std::to_wstring(o.outline.size()) + L" points from " +
                 point(db, o.outline.front()) + (o.closed ? L", closed" : L"");
        break;
    }
    }
    return s;
}

}  // namespace qvsim
