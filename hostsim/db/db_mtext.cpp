// QvDbMText: paragraph text, its members, its laid-out size and its frame.
#include <cmath>

#include "host/qvdb.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_access.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/db/transforms.h"
#include "hostsim/db/value_checks.h"
#include "hostsim/base/rx_class.h"

using qvsim::MTextRecord;

namespace {

// Reads and changes a paragraph text's record and works out its size and frame. The setters check
// the value first, then ask beginChange for write access and only then store, so a refusal leaves
// the record as it was. Those that write a single plain field share change, while setNormal and
// setContents touch two fields and call beginChange themselves. Rotation is not stored: it is
// derived from the normal and the direction. Sizes come from mtextSizeOf, and getBoundingPoints
// builds the frame's corners from them.
MTextRecord& rec(const QvDbMText* t) { return qvsim::recordOf<MTextRecord>(t); }

// T is deduced from both the member and the value, so the two types must match exactly;
// setAttachment casts its enum for that reason.
template <class T>
Qvhx::ErrorStatus change(QvDbMText* t, T MTextRecord::*member, const T& value)
{
    if (Qvhx::ErrorStatus es = qvsim::beginChange(t, false); es != Qvhx::eOk)
        return es;
    rec(t).*member = value;
    return Qvhx::eOk;
}

// The reading direction made to lie in the plane of `normal`; the plane's x axis when
// the direction stands on it.
QvGeVector3d inPlane(const QvGeVector3d& direction, const QvGeVector3d& normal)
{
    const QvGeVector3d n = normal.normal();
    // Removes the part of the direction that runs along n. For (1,0,1) and n (0,0,1) the dot
    // product is 1, which leaves (1,0,0).
    QvGeVector3d d = direction - n * direction.dotProduct(n);
    if (d.isZeroLength())
        return qvsim::directionOfAngle(n, 0.0);
    return d.normal();
}

}  // namespace

// The record is handed to the base class; while it belongs to no database, the wrapper owns it and
// its destructor deletes it.
QvDbMText::QvDbMText() : QvDbEntity(qvsim::newRecord(qvsim::EntityKind::MText).release()) {}
QvDbMText::QvDbMText(QvDbImpObject* imp) : QvDbEntity(imp) {}

QVSIM_RX_CLASS(QvDbMText, QvDbEntity::desc())

QvGePoint3d QvDbMText::location() const { return rec(this).location; }
Qvhx::ErrorStatus QvDbMText::setLocation(const QvGePoint3d& p)
{
    if (!qvsim::isFinitePoint(p))
        return Qvhx::eInvalidInput;
    return change(this, &MTextRecord::location, p);
}

QvGeVector3d QvDbMText::normal() const { return rec(this).normal; }
Qvhx::ErrorStatus QvDbMText::setNormal(const QvGeVector3d& n)
{
    if (!qvsim::isUsableDirection(n))
        return Qvhx::eInvalidInput;
    if (Qvhx::ErrorStatus es = qvsim::beginChange(this, false); es != Qvhx::eOk)
        return es;
    rec(this).normal = n.normal();
    // Turning the normal can tip the old direction out of the plane, so it is projected again. If
    // the old direction lies along the new normal, it becomes the new plane's x axis.
    rec(this).direction = inPlane(rec(this).direction, n);
    return Qvhx::eOk;
}

QvGeVector3d QvDbMText::direction() const { return rec(this).direction; }
Qvhx::ErrorStatus QvDbMText::setDirection(const QvGeVector3d& d)
{
    if (!qvsim::isUsableDirection(d))
        return Qvhx::eInvalidInput;
    // A direction out of the plane is projected, not refused, so direction() may answer something
    // other than d.
    return change(this, &MTextRecord::direction, inPlane(d, rec(this).normal));
}

double QvDbMText::rotation() const { return qvsim::angleOfDirection(rec(this).normal, rec(this).direction); }
Qvhx::ErrorStatus QvDbMText::setRotation(double angle)
{
    if (!std::isfinite(angle))
        return Qvhx::eInvalidInput;
    return change(this, &MTextRecord::direction, qvsim::directionOfAngle(rec(this).normal, angle));
}

double QvDbMText::width() const { return rec(this).width; }
Qvhx::ErrorStatus QvDbMText::setWidth(double w)
{
    // Zero is accepted and means no set width: getBoundingPoints then uses the measured one.
    if (!std::isfinite(w) || w < 0.0)
        return Qvhx::eInvalidInput;
    return change(this, &MTextRecord::width, w);
}

double QvDbMText::textHeight() const { return rec(this).textHeight; }
Qvhx::ErrorStatus QvDbMText::setTextHeight(double h)
{
    if (!qvsim::isPositive(h))
        return Qvhx::eInvalidInput;
    return change(this, &MTextRecord::textHeight, h);
}

double QvDbMText::lineSpacingFactor() const { return rec(this).lineSpacingFactor; }
Qvhx::ErrorStatus QvDbMText::setLineSpacingFactor(double f)
{
    if (!qvsim::isLineSpacing(f))
        return Qvhx::eInvalidInput;
    return change(this, &MTextRecord::lineSpacingFactor, f);
}

QvDbMText::AttachmentPoint QvDbMText::attachment() const
{
    return static_cast<AttachmentPoint>(rec(this).attachment);
}
Qvhx::ErrorStatus QvDbMText::setAttachment(AttachmentPoint a)
{
    // Checked before the cast to eight bits, where a value such as 257 would wrap to 1 and pass
    // for a valid attachment.
    if (a < kTopLeft || a > kBottomRight)
        return Qvhx::eInvalidInput;
    // The location stays: the box moves around it.
    return change(this, &MTextRecord::attachment, static_cast<std::uint8_t>(a));
}

const wchar_t* QvDbMText::contents() const { return rec(this).contents.c_str(); }
Qvhx::ErrorStatus QvDbMText::setContents(const wchar_t* text)
{
    if (!text)
        return Qvhx::eInvalidInput;
    // Copied before the record changes, since the caller may pass the very pointer that contents()
    // gave out.
    std::wstring value(text);
    if (Qvhx::ErrorStatus es = qvsim::beginChange(this, false); es != Qvhx::eOk)
        return es;
    rec(this).contents = std::move(value);  // announced to the undo journal by the assignment
    rec(this).sizeMemo = {};                // the size was the old contents'
    return Qvhx::eOk;
}

const wchar_t* QvDbMText::textStyleName() const { return rec(this).style ? rec(this).style->c_str() : L""; }
Qvhx::ErrorStatus QvDbMText::setTextStyleName(const wchar_t* name)
{
    if (!name || !*name)
        return Qvhx::eInvalidInput;
    qvsim::NameRef ref = qvsim::internName(name);
    // The pointer to const picks the styles() overload that does not report a possible change of
    // measuring inputs. Storing the table's own name lets styleOf match by pointer, so "standard"
    // is kept as "Standard" if the table spells it so.
    if (const qvsim::Database* db = m_imp->id.db) {
        const int i = db->findStyle(name);
        if (i < 0)
            return Qvhx::eKeyNotFound;
        ref = db->styles()[static_cast<std::size_t>(i)].name;
    }
    return change(this, &MTextRecord::style, ref);
}

double QvDbMText::actualWidth() const
{
    return qvsim::mtextSizeOf(rec(this), qvsim::measuringDatabase(*m_imp)).actualWidth;
}

double QvDbMText::actualHeight(QvGiWorldDraw*) const
{
    return qvsim::mtextSizeOf(rec(this), qvsim::measuringDatabase(*m_imp)).actualHeight;
}

void QvDbMText::getBoundingPoints(QvArray<QvGePoint3d>& points) const
{
    const MTextRecord& m = rec(this);
    const qvsim::MTextSize layout = qvsim::mtextSizeOf(m, qvsim::measuringDatabase(*m_imp));
    const double w = m.width > 0.0 ? m.width : layout.actualWidth;
    const double h = layout.actualHeight;
    const QvGeVector3d d = m.direction.normal();
    // Normal cross direction points up the text: (0,0,1) cross (1,0,0) is (0,1,0).
    const QvGeVector3d up = m.normal.normal().crossProduct(d).normal();
    // The attachment's column and row say where the location sits on the frame.
    const int column = (m.attachment - 1) % 3, row = (m.attachment - 1) / 3;
    // Steps back from the location to the top left corner. Attachment 5 gives column 1 and row 1,
    // so with location (10,10), width 4, height 2 and unrotated text the corner is (8,11).
    const QvGePoint3d topLeft = m.location - d * (0.5 * column * w) + up * (0.5 * row * h);
    // The corners go in as top left, top right, bottom left, bottom right, which is not an order
    // around the outline. They are added after whatever the array already holds.
    points.append(topLeft);
    points.append(topLeft + d * w);
    points.append(topLeft - up * h);
    points.append(topLeft + d * w - up * h);
}
