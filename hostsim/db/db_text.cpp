// QvDbText, QvDbAttributeDefinition and QvDbAttribute: single-line text and its members.
#include <cmath>

#include "host/qvdb.h"
#include "hostsim/db/change_guard.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_access.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/undo.h"
#include "hostsim/db/value_checks.h"
#include "hostsim/base/rx_class.h"

using qvsim::TextRecord;

namespace {

// Reads and writes the record behind a single-line text; plain texts, attribute definitions and
// attributes all keep their data in the same TextRecord. Getters read that record directly.
// Setters that can be given a bad value check it first, then ask noteChange for leave to write,
// and store only when it agrees, so a refused call leaves the field as it was. Tag, prompt and an
// attribute's owner are only read here.
TextRecord& rec(const QvDbText* t) { return qvsim::recordOf<TextRecord>(t); }

// Sets one property after the object's open mode allowed it; text geometry settles at close.
// The guard is inline: a command sets a property or two of every text it changes.
template <class T>
Qvhx::ErrorStatus change(QvDbText* t, T TextRecord::*member, const T& value)
{
    if (Qvhx::ErrorStatus es = qvsim::noteChange(t, true); es != Qvhx::eOk)
        return es;
    rec(t).*member = value;
    return Qvhx::eOk;
}

}  // namespace

QvDbText::QvDbText() : QvDbEntity(qvsim::newRecord(qvsim::EntityKind::Text).release()) {}
QvDbText::QvDbText(QvDbImpObject* imp) : QvDbEntity(imp) {}

QVSIM_RX_CLASS(QvDbText, QvDbEntity::desc())

QvGePoint3d QvDbText::position() const { return rec(this).position; }
Qvhx::ErrorStatus QvDbText::setPosition(const QvGePoint3d& p)
{
    if (!qvsim::isFinitePoint(p))
        return Qvhx::eInvalidInput;
    return change(this, &TextRecord::position, p);
}

QvGePoint3d QvDbText::alignmentPoint() const { return rec(this).alignment; }
Qvhx::ErrorStatus QvDbText::setAlignmentPoint(const QvGePoint3d& p)
{
    if (!qvsim::isFinitePoint(p))
        return Qvhx::eInvalidInput;
    return change(this, &TextRecord::alignment, p);
}

// Both modes must be zero: horizontal 0 with vertical 1 already gives false.
bool QvDbText::isDefaultAlignment() const { return rec(this).horzMode == 0 && rec(this).vertMode == 0; }

QvGeVector3d QvDbText::normal() const { return rec(this).normal; }
Qvhx::ErrorStatus QvDbText::setNormal(const QvGeVector3d& n)
{
    if (!qvsim::isUsableDirection(n))
        return Qvhx::eInvalidInput;
    if (Qvhx::ErrorStatus es = qvsim::noteChange(this, true); es != Qvhx::eOk)
        return es;
    // Stored at unit length, so (0, 0, 5) is kept as (0, 0, 1). Position and alignment point stay
    // as they are; the entity list expresses them in the axes of whatever normal is stored here.
    rec(this).normal = n.normal();
    return Qvhx::eOk;
}

double QvDbText::thickness() const { return rec(this).thickness; }

double QvDbText::oblique() const { return rec(this).oblique; }
Qvhx::ErrorStatus QvDbText::setOblique(double angle)
{
    if (!qvsim::isObliqueAngle(angle))
        return Qvhx::eInvalidInput;
    return change(this, &TextRecord::oblique, angle);
}

double QvDbText::rotation() const { return rec(this).rotation; }
Qvhx::ErrorStatus QvDbText::setRotation(double angle)
{
    // Only infinities and NaN are refused. The angle is not brought into one turn, so 7.0 is
    // stored as 7.0.
    if (!std::isfinite(angle))
        return Qvhx::eInvalidInput;
    return change(this, &TextRecord::rotation, angle);
}

double QvDbText::height() const { return rec(this).height; }
Qvhx::ErrorStatus QvDbText::setHeight(double h)
{
    if (!qvsim::isPositive(h))
        return Qvhx::eInvalidInput;
    return change(this, &TextRecord::height, h);
}

double QvDbText::widthFactor() const { return rec(this).widthFactor; }
Qvhx::ErrorStatus QvDbText::setWidthFactor(double f)
{
    if (!qvsim::isPositive(f))
        return Qvhx::eInvalidInput;
    return change(this, &TextRecord::widthFactor, f);
}

bool QvDbText::isMirroredInX() const { return rec(this).mirrorX; }
Qvhx::ErrorStatus QvDbText::mirrorInX(bool mirror) { return change(this, &TextRecord::mirrorX, mirror); }
bool QvDbText::isMirroredInY() const { return rec(this).mirrorY; }
Qvhx::ErrorStatus QvDbText::mirrorInY(bool mirror) { return change(this, &TextRecord::mirrorY, mirror); }

QvDb::TextHorzMode QvDbText::horizontalMode() const { return static_cast<QvDb::TextHorzMode>(rec(this).horzMode); }
Qvhx::ErrorStatus QvDbText::setHorizontalMode(QvDb::TextHorzMode mode)
{
    // Checked before the cast to eight bits, which would otherwise store 256 as 0.
    if (mode < QvDb::kTextLeft || mode > QvDb::kTextFit)
        return Qvhx::eInvalidInput;
    return change(this, &TextRecord::horzMode, static_cast<std::uint8_t>(mode));
}

QvDb::TextVertMode QvDbText::verticalMode() const { return static_cast<QvDb::TextVertMode>(rec(this).vertMode); }
Qvhx::ErrorStatus QvDbText::setVerticalMode(QvDb::TextVertMode mode)
{
    if (mode < QvDb::kTextBase || mode > QvDb::kTextTop)
        return Qvhx::eInvalidInput;
    return change(this, &TextRecord::vertMode, static_cast<std::uint8_t>(mode));
}

// The pointer leads into the record's own string, so it must not be used after the text is set
// again or the record goes.
const wchar_t* QvDbText::textString() const { return rec(this).text.c_str(); }
Qvhx::ErrorStatus QvDbText::setTextString(const wchar_t* text)
{
    if (!text)
        return Qvhx::eInvalidInput;
    // Copied before anything changes, because the caller may pass the pointer textString() gave,
    // which leads into the string being replaced.
    std::wstring value(text);
    // The undo journal's copy of the text takes the characters it is about to lose.
    if (QvDbImpObject* r = qvsim::recordOrNull(this); r && r->id.open.writer && r->id.db)
        qvsim::journalTextWillChange(*r->id.db, *r);
    // Kept rather than returned at once: the memo is emptied only when the new text went in, while
    // a refused change leaves the old text with its box.
    const Qvhx::ErrorStatus es = change(this, &TextRecord::text, value);
    if (es == Qvhx::eOk)
        rec(this).boxMemo = {};  // the box was the old text's
    return es;
}

const wchar_t* QvDbText::textStyleName() const
{
    return rec(this).style ? rec(this).style->c_str() : L"";
}
Qvhx::ErrorStatus QvDbText::setTextStyleName(const wchar_t* name)
{
    if (!name || !*name)
        return Qvhx::eInvalidInput;
    // A text in no database has no style table to ask, so any non-empty name is accepted and
    // interned as given.
    qvsim::NameRef ref = qvsim::internName(name);
    if (const qvsim::Database* db = m_imp->id.db) {
        const int i = db->findStyle(name);
        if (i < 0)
            return Qvhx::eKeyNotFound;
        // The style table's own NameRef replaces the one made from the caller's spelling. The
        // entity list compares names by address, so texts of one style share one.
        ref = db->styles()[static_cast<std::size_t>(i)].name;
    }
    return change(this, &TextRecord::style, ref);
}

// ---- attribute definitions and attributes ---------------------------------------

QvDbAttributeDefinition::QvDbAttributeDefinition(QvDbImpObject* imp) : QvDbText(imp) {}

QVSIM_RX_CLASS(QvDbAttributeDefinition, QvDbText::desc())
const wchar_t* QvDbAttributeDefinition::tag() const { return rec(this).tag.c_str(); }
const wchar_t* QvDbAttributeDefinition::prompt() const { return rec(this).prompt.c_str(); }

QvDbAttribute::QvDbAttribute(QvDbImpObject* imp) : QvDbText(imp) {}

QVSIM_RX_CLASS(QvDbAttribute, QvDbText::desc())
const wchar_t* QvDbAttribute::tag() const { return rec(this).tag.c_str(); }

QvDbObjectId QvDbAttribute::ownerId() const
{
    const QvDbImpObject& r = *m_imp;
    // The owner kind is tested before ownerIndex is used: an attribute in no database, or owned by
    // anything but a block reference, gets the null id.
    if (!r.id.db || r.owner != qvsim::OwnerKind::BlockReference)
        return QvDbObjectId::kNull;
    const QvDbImpObject* owner = r.id.db->object(r.ownerIndex);
    return owner ? qvsim::objectIdOf(*owner) : QvDbObjectId::kNull;
}
