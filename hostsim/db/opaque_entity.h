// Entities of kinds the host does not model (a circle, an arc, a polyline, a hatch, a
// dimension, ...), as drawings made elsewhere hold them.
//
// [X] kept whole: every member of the file but the type, handle and layer stays as the
//     file wrote it and is written back unchanged
// [X] a handle and a layer like any entity; selection by ALL, window and crossing, and
//     picks, through an outline taken from the geometry the file gives, if any
// [X] the commands' type filters pass over them (their type is their own name)
// [ ] opening for write, transforming, exploding: refused (eNotApplicable) or empty
#pragma once

#include <string>
#include <vector>

#include "hostsim/db/records.h"

class QvRxClass;

namespace qvsim {

class OpaqueRecord final : public RecordOf<OpaqueRecord> {
public:
    OpaqueRecord() : RecordOf(EntityKind::Opaque) {}
    std::wstring typeName;            // as the file names the kind: "CIRCLE", "HATCH", ...
    std::vector<QvGePoint3d> outline;  // world points; empty when the kind gives none
    bool closed = false;               // the outline returns to its first point
};

inline OpaqueRecord& asOpaqueRecord(QvDbImpObject& r) { return static_cast<OpaqueRecord&>(r); }
inline const OpaqueRecord& asOpaqueRecord(const QvDbImpObject& r) { return static_cast<const OpaqueRecord&>(r); }

// The class of an opaque entity: one per type name, an entity class, made once.
QvRxClass* opaqueClass(const std::wstring& typeName);

}  // namespace qvsim
