// Breaking an entity into simpler new objects in no database.
//
// RTEXT: one MTEXT, attachment top left at the RTEXT's position, with its height,
// rotation, plane, contents, style and layer. INSERT: a copy of each entity of its block
// (attribute definitions included, its attributes not) in world coordinates.
// Errors: eNotApplicable for kinds that do not explode (TEXT, ATTDEF, ATTRIB, MTEXT,
// LINE); a block whose entities cannot take the block reference's transform answers
// that transform's status. On an error nothing is appended.
#pragma once

#include "host/qvarray.h"
#include "host/qvdb.h"

namespace qvsim {

Qvhx::ErrorStatus explodeRecord(const QvDbImpObject& record, QvArray<QvDbEntity*>& out);

}  // namespace qvsim
