// Moving, turning and scaling records by a matrix: which matrices an entity accepts, and
// what happens to its points, directions, heights and widths.
//
// Errors: eInvalidInput for a matrix that is not affine or not finite, or that would carry
// a point or a size past the largest double, eCannotBeSingular,
// eCannotScaleNonUniformly (a line takes any affine map), eNotApplicable for a reflection of a text kind (text has no
// mirrored form here) or of a block reference with attributes; nothing changes then.
#pragma once

#include "host/qverror.h"
#include "host/qvge.h"
#include "hostsim/db/records.h"

namespace qvsim {

Qvhx::ErrorStatus checkTransform(const QvDbImpObject& record, const QvGeMatrix3d& m);
// Applies a matrix that checkTransform accepted. A block reference's attributes follow it.
void transformRecord(QvDbImpObject& record, const QvGeMatrix3d& m);
// checkTransform, then transformRecord when it accepts: the same answer and the same
// record, with a text's scale or move worked out once.
Qvhx::ErrorStatus transformIfAccepted(QvDbImpObject& record, const QvGeMatrix3d& m);
// transformIfAccepted of a record open for write, whose change is then noted in place
// (what beginChange notes for it): a transformBy ends with it.
Qvhx::ErrorStatus transformOpenRecord(QvDbImpObject& record, const QvGeMatrix3d& m);

// The direction of a rotation angle in an entity's own system, in world coordinates,
// and back: the angle of a world direction in the system of `normal`.
QvGeVector3d directionOfAngle(const QvGeVector3d& normal, double angle);
double angleOfDirection(const QvGeVector3d& normal, const QvGeVector3d& direction);

class Database;
// A block reference's block coordinates to world: position, plane, rotation and scales
// about the block's base point.
QvGeMatrix3d blockTransformOf(const InsertRecord& insert, const Database* db);

}  // namespace qvsim
