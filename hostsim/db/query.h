// Read-only questions the rest of the host asks the database (selection, picks,
// pictures): entities in drawing order, lookups, kinds, layers and world outlines.
//
// Errors: an id that names nothing (or an erased entity, where stated) gives an empty
// answer (null id, "", false, empty list); nothing here opens an object or counts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/qvdb.h"
#include "hostsim/db/records.h"

namespace qvsim {

class Database;
struct BlockDefinition;

// Model-space entities in drawing order, erased ones left out.
std::vector<QvDbObjectId> modelSpaceEntities(const Database& db);
// The last entity of model space that is not erased; null when none.
QvDbObjectId lastEntity(const Database& db);
// The entity (model space, block definitions or attributes) with that hex handle; null
// when none or erased.
QvDbObjectId findEntityByHandle(const Database& db, std::wstring_view handle);

// "TEXT", "ATTDEF", "ATTRIB", "MTEXT", "RTEXT", "INSERT", "LINE"; "" for no entity.
const wchar_t* entityKindName(QvDbObjectId id);
bool entityKind(QvDbObjectId id, EntityKind& kind);
std::wstring entityLayer(QvDbObjectId id);
bool isOnLockedLayer(QvDbObjectId id);
// Group 66: a block reference with attributes that are not erased.
bool hasAttributesFlag(QvDbObjectId id);
bool isErasedEntity(QvDbObjectId id);

// A block reference's block definition entities (drawing order, not erased), its
// attributes, and its block-to-world matrix.
std::vector<QvDbObjectId> blockEntities(QvDbObjectId insert);
// The block definition a block reference names; null for none (or no reference). Walks
// through nested references tell by it that a block is already on their path.
const BlockDefinition* referencedBlock(QvDbObjectId insert);
std::vector<QvDbObjectId> attributesOf(QvDbObjectId insert);
QvGeMatrix3d blockTransform(QvDbObjectId insert);

// World-space outline for hit testing and drawing: a text's box (every text kind), an
// MTEXT's frame, a LINE's segment, a block reference's block entities through its
// transform plus its attributes. Points of a closed piece go bottom-left, bottom-right,
// top-right, top-left for text boxes.
struct OutlinePiece {
    std::vector<QvGePoint3d> points;
    bool closed = false;
};
struct Outline {
    std::vector<OutlinePiece> pieces;
    bool empty() const { return pieces.empty(); }
};
// `xform` takes the entity's coordinates to world (the identity for model space; a
// block reference's blockTransform for an entity of its block).
Outline worldOutline(QvDbObjectId id, const QvGeMatrix3d& xform = QvGeMatrix3d::kIdentity);

}  // namespace qvsim
