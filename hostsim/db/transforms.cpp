// Similarity transforms of every entity kind.
#include "hostsim/db/transforms.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "hostsim/db/database.h"
#include "hostsim/geometry/coords.h"
#include "hostsim/geometry/mtext_codes.h"

namespace qvsim {

namespace {

QvGeVector3d applyLinear(const QvGeMatrix3d& m, const QvGeVector3d& v)
{
    QvGeVector3d out = v;
    return out.transformBy(m);
}

bool isAffineAndFinite(const QvGeMatrix3d& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.entry[r][c]))
                return false;
    return m.entry[3][0] == 0.0 && m.entry[3][1] == 0.0 && m.entry[3][2] == 0.0 && m.entry[3][3] == 1.0;
}

// True when the matrix only scales (by a positive factor) and moves: directions stay as
// they are, exactly.
bool keepsDirections(const QvGeMatrix3d& m)
{
    const auto& e = m.entry;
    return e[0][1] == 0.0 && e[0][2] == 0.0 && e[1][0] == 0.0 && e[1][2] == 0.0 && e[2][0] == 0.0 &&
           e[2][1] == 0.0 && e[0][0] > 0.0 && e[0][0] == e[1][1] && e[1][1] == e[2][2];
}

// A text-like entity's plane and reading direction after the matrix.
void turnPlane(const QvGeMatrix3d& m, QvGeVector3d& normal, double& rotation)
{
    if (keepsDirections(m))
        return;
    const QvGeVector3d dir = applyLinear(m, directionOfAngle(normal, rotation)).normal();
    normal = applyLinear(m, normal.normal()).normal();
    rotation = angleOfDirection(normal, dir);
}

void transformText(TextRecord& t, const QvGeMatrix3d& m, double s)
{
    t.position.transformBy(m);
    t.alignment.transformBy(m);
    turnPlane(m, t.normal, t.rotation);
    t.height *= s;
    t.thickness *= s;
}

// Heights and tab stops written into a paragraph's contents scale with it, so a scaled
// paragraph looks the same, only larger.
void scaleContents(MTextRecord& t, double s)
{
    if (s == 1.0)
        return;
    std::wstring scaled = scaleMTextContents(t.contents, s);
    if (scaled != t.contents) {
        t.contents = std::move(scaled);
        t.sizeMemo = {};  // the memo tells contents apart by their length only
    }
}

void transformMText(MTextRecord& t, const QvGeMatrix3d& m, double s)
{
    t.location.transformBy(m);
    if (!keepsDirections(m)) {
        t.direction = applyLinear(m, t.direction).normal();
        t.normal = applyLinear(m, t.normal.normal()).normal();
    }
    t.textHeight *= s;
    t.width *= s;
    scaleContents(t, s);
}

void transformRText(RTextRecord& t, const QvGeMatrix3d& m, double s)
{
    t.position.transformBy(m);
    turnPlane(m, t.normal, t.rotation);
    t.height *= s;
    if (s != 1.0)
        t.contents = scaleMTextContents(t.contents, s);
}

void transformInsert(InsertRecord& b, const QvGeMatrix3d& m, double s, bool reflects)
{
    if (keepsDirections(m)) {
        b.position.transformBy(m);
        b.scale *= s;
        return;
    }
    const QvGeVector3d xAxis = applyLinear(m, directionOfAngle(b.normal, b.rotation)).normal();
    b.position.transformBy(m);
    b.normal = applyLinear(m, b.normal.normal()).normal();
    b.rotation = angleOfDirection(b.normal, xAxis);
    // A reflection turns the block's frame left-handed: the y scale takes the sign.
    b.scale = QvGeVector3d(b.scale.x * s, b.scale.y * s * (reflects ? -1.0 : 1.0), b.scale.z * s);
}

bool mapsToFinite(const QvGePoint3d& p, const QvGeMatrix3d& m)
{
    QvGePoint3d q = p;
    q.transformBy(m);
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// A finite matrix can still carry a point far out past the largest double, or a size
// with it: such a transform is refused, so that no record holds a number that is not
// finite (a drawing with one could not be saved).
bool resultsFinite(const QvDbImpObject& record, const QvGeMatrix3d& m, double s)
{
    switch (record.kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute: {
        const TextRecord& t = asTextRecord(record);
        return mapsToFinite(t.position, m) && mapsToFinite(t.alignment, m) && std::isfinite(t.height * s) &&
               std::isfinite(t.thickness * s);
    }
    case EntityKind::MText: {
        const MTextRecord& t = asMTextRecord(record);
        return mapsToFinite(t.location, m) && std::isfinite(t.textHeight * s) && std::isfinite(t.width * s);
    }
    case EntityKind::RText: {
        const RTextRecord& t = asRTextRecord(record);
        return mapsToFinite(t.position, m) && std::isfinite(t.height * s);
    }
    case EntityKind::Opaque: return true;
    case EntityKind::Line: {
        const LineRecord& l = asLineRecord(record);
        return mapsToFinite(l.start, m) && mapsToFinite(l.end, m);
    }
    case EntityKind::BlockReference: {
        const InsertRecord& b = asInsertRecord(record);
        if (!mapsToFinite(b.position, m) || !std::isfinite(b.scale.x * s) || !std::isfinite(b.scale.y * s) ||
            !std::isfinite(b.scale.z * s))
            return false;
        if (const Database* db = record.id.db)
            for (std::uint32_t index : b.attributes)
                if (const QvDbImpObject* a = db->object(index); a && !resultsFinite(*a, m, s))
                    return false;
        return true;
    }
    }
    return true;
}

}  // namespace

QvGeVector3d directionOfAngle(const QvGeVector3d& normal, double angle)
{
    const QvGeVector3d n = normal.normal();
    const QvGeVector3d x = arbitraryXAxis(n);
    const QvGeVector3d y = n.crossProduct(x).normal();
    return x * std::cos(angle) + y * std::sin(angle);
}

double angleOfDirection(const QvGeVector3d& normal, const QvGeVector3d& direction)
{
    const QvGeVector3d n = normal.normal();
    const QvGeVector3d x = arbitraryXAxis(n);
    const QvGeVector3d y = n.crossProduct(x).normal();
    double a = std::atan2(direction.dotProduct(y), direction.dotProduct(x));
    if (a < 0.0)
        a += 2.0 * std::acos(-1.0);
    return a;
}

namespace {
// True when the linear part is exactly the identity: the matrix only moves.
bool movesOnly(const QvGeMatrix3d& m) { return keepsDirections(m) && m.entry[0][0] == 1.0; }
}  // namespace

Qvhx::ErrorStatus checkTransform(const QvDbImpObject& record, const QvGeMatrix3d& m)
{
    if (!isAffineAndFinite(m))
        return Qvhx::eInvalidInput;
    // A move (each text a command puts back in place takes one) is neither singular nor
    // scaled nor a reflection: only what it makes of the points is left to check.
    if (movesOnly(m)) {
        if (!resultsFinite(record, m, m.scale()))
            return Qvhx::eInvalidInput;
        return record.kind == EntityKind::Opaque ? Qvhx::eNotApplicable : Qvhx::eOk;
    }
    if (m.isSingular())
        return Qvhx::eCannotBeSingular;
    if (!resultsFinite(record, m, m.scale()))
        return Qvhx::eInvalidInput;
    if (record.kind == EntityKind::Opaque)
        return Qvhx::eNotApplicable;  // its geometry is the file's, which the host does not model
    if (record.kind == EntityKind::Line)
        return Qvhx::eOk;  // a segment takes any affine map
    if (!m.isUniScaledOrtho())
        return Qvhx::eCannotScaleNonUniformly;
    if (m.det() < 0.0) {
        if (record.kind == EntityKind::BlockReference && !asInsertRecord(record).attributes.empty())
            return Qvhx::eNotApplicable;
        if (record.kind != EntityKind::Line && record.kind != EntityKind::BlockReference)
            return Qvhx::eNotApplicable;
    }
    return Qvhx::eOk;
}

void transformRecord(QvDbImpObject& record, const QvGeMatrix3d& m)
{
    const double s = m.scale();
    switch (record.kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute: transformText(asTextRecord(record), m, s); break;
    case EntityKind::MText: transformMText(asMTextRecord(record), m, s); break;
    case EntityKind::RText: transformRText(asRTextRecord(record), m, s); break;
    case EntityKind::Opaque: break;  // refused by checkTransform
    case EntityKind::Line: {
        LineRecord& l = asLineRecord(record);
        l.start.transformBy(m);
        l.end.transformBy(m);
        if (!keepsDirections(m))
            l.normal = applyLinear(m, l.normal.normal()).normal();
        break;
    }
    case EntityKind::BlockReference: {
        InsertRecord& b = asInsertRecord(record);
        transformInsert(b, m, s, m.det() < 0.0);
        if (Database* db = record.id.db)
            for (std::uint32_t index : b.attributes)
                if (QvDbImpObject* a = db->object(index)) {
                    db->willModify(*a);
                    transformText(asTextRecord(*a), m, s);
                }
        break;
    }
    }
}

namespace {

// Whether every value is finite, with no branch for each: x - x is 0 for a finite x and
// NaN for an infinity or a NaN, and a sum that takes a NaN stays NaN.
template <class... D>
bool allFinite(D... v)
{
    return ((v - v) + ...) == 0.0;
}

// The bits of a number, for tests of exact values with no floating-point compare.
std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// keepsDirections, told by the entries' bits: a zero of either sign has no bit set but
// the sign, and a positive number equals another only in all its bits. The same answer
// for every matrix, in half the instructions (a command moves and scales each text
// several times).
bool keepsDirectionsByBits(const QvGeMatrix3d& m)
{
    const auto& e = m.entry;
    const std::uint64_t offDiagonal = bitsOf(e[0][1]) | bitsOf(e[0][2]) | bitsOf(e[1][0]) | bitsOf(e[1][2]) |
                                      bitsOf(e[2][0]) | bitsOf(e[2][1]);
    return (offDiagonal << 1) == 0 && e[0][0] > 0.0 && bitsOf(e[0][0]) == bitsOf(e[1][1]) &&
           bitsOf(e[1][1]) == bitsOf(e[2][2]);
}

// What checkTransform makes of a matrix that keeps directions (keepsDirections), for a
// text or a paragraph: such a matrix is affine once its diagonal and its moves are
// finite, and it is never a reflection, never scales unevenly; when it is not singular it
// is accepted unless a result would not be finite. eOk with the scale transformRecord
// takes, or the refusal.
Qvhx::ErrorStatus scaleOfKeptDirections(const QvGeMatrix3d& m, double& s)
{
    const auto& e = m.entry;
    if (!allFinite(e[0][0], e[0][3], e[1][3], e[2][3]) ||
        ((bitsOf(e[3][0]) | bitsOf(e[3][1]) | bitsOf(e[3][2])) << 1) != 0 || bitsOf(e[3][3]) != bitsOf(1.0))
        return Qvhx::eInvalidInput;
    // A move's scale is the length of (1, 0, 0), 1 exactly, and it is never singular.
    if (e[0][0] == 1.0) {
        s = 1.0;
        return Qvhx::eOk;
    }
    if (m.isSingular())
        return Qvhx::eCannotBeSingular;
    s = m.scale();
    return Qvhx::eOk;
}

// A text's scale or move in one step: each point is worked out once, for the check and
// for the change.
Qvhx::ErrorStatus scaleOrMoveText(TextRecord& t, const QvGeMatrix3d& m)
{
    double s = 1.0;
    if (const Qvhx::ErrorStatus es = scaleOfKeptDirections(m, s); es != Qvhx::eOk)
        return es;
    QvGePoint3d position = t.position, alignment = t.alignment;
    position.transformBy(m);
    alignment.transformBy(m);
    const double height = t.height * s, thickness = t.thickness * s;
    if (!allFinite(position.x, position.y, position.z, alignment.x, alignment.y, alignment.z, height, thickness))
        return Qvhx::eInvalidInput;
    t.position = position;
    t.alignment = alignment;
    t.height = height;
    t.thickness = thickness;
    return Qvhx::eOk;
}

// The same for a paragraph, whose contents scale with it.
Qvhx::ErrorStatus scaleOrMoveMText(MTextRecord& t, const QvGeMatrix3d& m)
{
    double s = 1.0;
    if (const Qvhx::ErrorStatus es = scaleOfKeptDirections(m, s); es != Qvhx::eOk)
        return es;
    QvGePoint3d location = t.location;
    location.transformBy(m);
    const double textHeight = t.textHeight * s, width = t.width * s;
    if (!allFinite(location.x, location.y, location.z, textHeight, width))
        return Qvhx::eInvalidInput;
    t.location = location;
    t.textHeight = textHeight;
    t.width = width;
    scaleContents(t, s);
    return Qvhx::eOk;
}

}  // namespace

Qvhx::ErrorStatus transformIfAccepted(QvDbImpObject& record, const QvGeMatrix3d& m)
{
    if (keepsDirectionsByBits(m)) {
        if (isSingleLineText(record.kind))
            return scaleOrMoveText(asTextRecord(record), m);
        if (record.kind == EntityKind::MText)
            return scaleOrMoveMText(asMTextRecord(record), m);
    }
    const Qvhx::ErrorStatus es = checkTransform(record, m);
    if (es == Qvhx::eOk)
        transformRecord(record, m);
    return es;
}

Qvhx::ErrorStatus transformOpenRecord(QvDbImpObject& record, const QvGeMatrix3d& m)
{
    // Noted once the change is made: nothing on the way reads the open state.
    const Qvhx::ErrorStatus es = transformIfAccepted(record, m);
    if (es == Qvhx::eOk)
        record.id.open.changed = true;
    return es;
}

QvGeMatrix3d blockTransformOf(const InsertRecord& b, const Database* db)
{
    QvGePoint3d base;
    if (const BlockDefinition* def = db ? db->blockOf(b.block) : nullptr)
        base = def->base;
    const QvGeVector3d n = b.normal.normal();
    const QvGeVector3d x = directionOfAngle(n, b.rotation);
    const QvGeVector3d y = n.crossProduct(x).normal();
    QvGeMatrix3d frame;
    frame.setCoordSystem(b.position, x * b.scale.x, y * b.scale.y, n * b.scale.z);
    return frame * QvGeMatrix3d::translation(QvGePoint3d::kOrigin - base);
}

}  // namespace qvsim
