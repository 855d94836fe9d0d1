// Walking model space and block definitions into shapes: lines, glyph outlines and the
// overlays, every point taken through the block transforms to the world and projected
// onto the world XY plane.
#include "hostsim/render/scene_builder.h"

#include <string>

#include "hostsim/db/nested_walk.h"
#include "hostsim/db/opaque_entity.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/db/transforms.h"
#include "hostsim/geometry/text_codes.h"
#include "hostsim/geometry/text_justify.h"
#include "hostsim/render/text_paths.h"
#include "hostsim/progress/interrupt.h"
#include "hostsim/progress/progress.h"

namespace qvsim {
namespace {

std::string narrow(const wchar_t* s)
{
    std::string out;
    for (; s && *s; ++s)
        out.push_back(static_cast<char>(*s));  // kind names and handles are ASCII
    return out;
}

// The plan view of a text's plane: (u, v) in the frame with `origin`, axes x and y
// (world, in the entity's coordinates before `xform`) to world x, y.
PlanAffine frameToPlan(const QvGeMatrix3d& xform, const QvGePoint3d& origin, const QvGeVector3d& x,
                       const QvGeVector3d& y, const QvGeVector3d& normal)
{
    QvGeMatrix3d frame;
    frame.setCoordSystem(origin, x, y, normal);
    return planOfPlaneMap(xform * frame);
}

class SceneBuilder {
public:
    explicit SceneBuilder(const DrawingView& view) : m_view(view), m_db(view.database()) {}

    Scene run()
    {
        std::size_t done = 0;
        progressBegin(L"Drawing objects", m_view.modelSpace().size());
        for (std::uint32_t index : m_view.modelSpace()) {
            progressAt(++done);
            if ((done & 0xFF) == 0 && interruptRequested())
                break;  // the picture is not written: see renderDrawingSvg
            if (const QvDbImpObject* r = m_view.record(index))
                addEntity(*r, QvGeMatrix3d::kIdentity, false);
        }
        progressEnd();
        return std::move(m_scene);
    }

private:
    void addEntity(const QvDbImpObject& r, const QvGeMatrix3d& xform, bool inBlock)
    {
        switch (r.kind) {
        case EntityKind::Text:
        case EntityKind::Attribute: addSingleLine(asTextRecord(r), asTextRecord(r).text, xform); break;
        case EntityKind::AttributeDefinition:
            // References show their attributes, not the definitions of their block.
            if (!inBlock)
                addSingleLine(asTextRecord(r), asTextRecord(r).tag, xform);
            break;
        case EntityKind::MText: addMText(asMTextRecord(r), xform); break;
        case EntityKind::RText: addRText(asRTextRecord(r), xform); break;
        case EntityKind::Line: addLine(asLineRecord(r), xform); break;
        case EntityKind::BlockReference: addInsert(asInsertRecord(r), xform); break;
        case EntityKind::Opaque: addOpaque(asOpaqueRecord(r), xform); break;
        }
    }

    Shape& newShape(ShapeRole role, const QvDbImpObject& r)
    {
        Shape& s = m_scene.shapes.emplace_back();
        s.role = role;
        s.handle = narrow(handleText(r.handle).c_str());
        s.kind = narrow(typeNameOf(r));
        return s;
    }

    void addPoint(ShapeRole role, const QvDbImpObject& r, QvGePoint3d p, const QvGeMatrix3d& xform)
    {
        newShape(role, r).at = planOf(p.transformBy(xform));
    }

    // TEXT, ATTRIB, and a model-space ATTDEF (which shows its tag).
    void addSingleLine(const TextRecord& t, const std::wstring& shown, const QvGeMatrix3d& xform)
    {
        const QvGeVector3d x = directionOfAngle(t.normal, t.rotation);
        const QvGeVector3d y = t.normal.normal().crossProduct(x).normal();
        const PlanAffine toPlan = frameToPlan(xform, t.position, x, y, t.normal.normal());
        const Font& font = findFont(fontSpecOf(t.style, &m_db));

        std::u32string chars;
        std::vector<DrawnLineSpan> lines;
        decodeDrawnChars(shown, chars, lines);
        TextLineStyle style = lineStyleOf(t);
        PlanAffine glyphPlace = toPlan;
        if (&shown != &t.text && shown != t.text)
            glyphPlace = toPlan.after(placeShownText(t, font, shown, x, y, style));
        Shape& glyphs = newShape(ShapeRole::Glyphs, t);
        appendLineGlyphs(font, chars, style, glyphPlace, glyphs.glyphs);
        if (!lines.empty())
            appendLineMarks(font, chars, style, lines, glyphPlace, newShape(ShapeRole::TextLines, t).path);

        // The box the host measures for the text (what the commands work with).
        const TextLineBox box = measureTextRecord(t, &m_db);
        newShape(ShapeRole::TextBox, t).path =
            polygonPath({toPlan.apply(box.xMin, box.yMin), toPlan.apply(box.xMax, box.yMin),
                         toPlan.apply(box.xMax, box.yMax), toPlan.apply(box.xMin, box.yMax)});

        const bool atPosition = t.vertMode == 0 && (t.horzMode == 0 || isSpanJustification(t.horzMode));
        addPoint(ShapeRole::JustPoint, t, atPosition ? t.position : t.alignment, xform);
        if (isSpanJustification(t.horzMode) && t.vertMode == 0)
            addPoint(ShapeRole::AlignmentPoint, t, t.alignment, xform);
    }

    // Where text other than the record's own string (an ATTDEF's tag) starts so that it
    // keeps the record's justification; `style` takes the size an aligned or fit span
    // gives it. Answers the map from the shown text's frame to the record's frame.
    PlanAffine placeShownText(const TextRecord& t, const Font& font, const std::wstring& shown,
                              const QvGeVector3d& x, const QvGeVector3d& y, TextLineStyle& style) const
    {
        if (t.horzMode == 0 && t.vertMode == 0)
            return {};
        const QvGeVector3d toAlignment = t.alignment - t.position;
        const Point2d alignment{toAlignment.dotProduct(x), toAlignment.dotProduct(y)};
        if (isSpanJustification(t.horzMode)) {
            const SpanFit fit = fitBetween(font, shown, style, 0.0, t.horzMode, Point2d{}, alignment);
            if (fit.spanned) {
                style.height = fit.height;
                style.widthFactor = fit.widthFactor;
            }
            return {};
        }
        const TextLineBox box = measureTextLine(font, shown, style);
        const Offset2d o = justificationOffset(box, style.height, t.horzMode, t.vertMode);
        return PlanAffine{1.0, 0.0, 0.0, 1.0, alignment.x - o.x, alignment.y - o.y};
    }

    // Where a paragraph stands: MTEXT's own, or those of the paragraph an RTEXT explodes into.
    struct ParagraphPlace {
        QvGePoint3d location;
        QvGeVector3d normal, direction;
        int attachment = 1;
        double definedWidth = 0.0;
    };

    void addMText(const MTextRecord& m, const QvGeMatrix3d& xform)
    {
        addParagraph(m, m, {m.location, m.normal, m.direction, m.attachment, m.width}, xform);
    }

    // RTEXT draws as the paragraph it explodes into: top-left at its position.
    void addRText(const RTextRecord& r, const QvGeMatrix3d& xform)
    {
        MTextRecord m;
        m.contents = r.contents;
        m.style = r.style;
        m.textHeight = r.height;
        const QvGeVector3d normal = r.normal.normal();
        addParagraph(r, m, {r.position, normal, directionOfAngle(normal, r.rotation), 1, 0.0}, xform);
    }

    void addParagraph(const QvDbImpObject& r, const MTextRecord& m, const ParagraphPlace& p, const QvGeMatrix3d& xform)
    {
        // The same layout the host answers actualWidth and actualHeight from.
        const MTextLayout layout = layoutMTextRecord(m, &m_db);
        const QvGeVector3d d = p.direction.normal();
        const QvGeVector3d up = p.normal.normal().crossProduct(d).normal();
        const int attachment = p.attachment >= 1 && p.attachment <= 9 ? p.attachment : 1;
        const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
        const double w = layout.actualWidth, h = layout.actualHeight;
        // The box's top-left corner: the location stands for the attachment's point of it.
        const QvGePoint3d topLeft = p.location - d * (0.5 * column * w) + up * (0.5 * row * h);
        const PlanAffine toPlan = frameToPlan(xform, topLeft, d, up, p.normal.normal());

        Shape& glyphs = newShape(ShapeRole::Glyphs, r);
        appendParagraphGlyphs(layout, w, column, toPlan, glyphs.glyphs);
        std::vector<PathCommand> marks;
        appendParagraphMarks(layout, w, column, toPlan, marks);
        if (!marks.empty())
            newShape(ShapeRole::TextLines, r).path = std::move(marks);

        newShape(ShapeRole::TextBox, r).path = polygonPath(
            {toPlan.apply(0.0, -h), toPlan.apply(w, -h), toPlan.apply(w, 0.0), toPlan.apply(0.0, 0.0)});
        if (p.definedWidth > 0.0) {
            // The frame of the defined width sits at the location the same way.
            const double left = 0.5 * column * (w - p.definedWidth), right = left + p.definedWidth;
            newShape(ShapeRole::Frame, r).path = polygonPath({toPlan.apply(left, -h), toPlan.apply(right, -h),
                                                              toPlan.apply(right, 0.0), toPlan.apply(left, 0.0)});
        }
        addPoint(ShapeRole::JustPoint, r, p.location, xform);
    }

    void addLine(const LineRecord& l, const QvGeMatrix3d& xform)
    {
        QvGePoint3d a = l.start, b = l.end;
        Shape& s = newShape(ShapeRole::Line, l);
        moveTo(s.path, planOf(a.transformBy(xform)));
        lineTo(s.path, planOf(b.transformBy(xform)));
    }

    // Lines, circles, arcs and polylines of other programs, by their outline; kinds
    // without one are not drawn.
    void addOpaque(const OpaqueRecord& o, const QvGeMatrix3d& xform)
    {
        if (o.outline.size() < 2)
            return;
        Shape& s = newShape(ShapeRole::Line, o);
        for (std::size_t i = 0; i < o.outline.size(); ++i) {
            QvGePoint3d p = o.outline[i];
            const PlanPoint plan = planOf(p.transformBy(xform));
            if (i == 0)
                moveTo(s.path, plan);
            else
                lineTo(s.path, plan);
        }
        if (o.closed)
            closePath(s.path);
    }

    // A block reference: what its block holds, to any depth, then its attributes.
    void addInsert(const InsertRecord& b, const QvGeMatrix3d& xform)
    {
        walkBlockReference(b, xform, &m_db, m_view, [&](const QvDbImpObject& e, const QvGeMatrix3d& m, bool inBlock) {
            addEntity(e, m, inBlock);
        });
    }

    const DrawingView& m_view;
    const Database& m_db;
    Scene m_scene;
};

}  // namespace

Scene buildScene(const DrawingView& view) { return SceneBuilder(view).run(); }

}  // namespace qvsim
