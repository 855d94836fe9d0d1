// The member names of drawing files, shared by the reader and the writer.
#pragma once

#include <string_view>

#include <cstddef>
#include <cstdint>

#include "hostsim/db/records.h"

namespace qvsim {

enum TopField : int {
    kTopFormat,
    kTopVersion,
    kTopSysvars,
    kTopUcs,
    kTopAnnotationScale,
    kTopLayers,
    kTopStyles,
    kTopBlocks,
    kTopEntities,
    kTopCount
};
inline constexpr const char* kTopNames[kTopCount] = {
    "format", "version", "sysvars", "ucs", "annotationScale", "layers", "styles", "blocks", "entities"};

// Entity fields, each a property of the host interface.
enum EntityField : int {
    kType,
    kHandle,
    kLayer,
    kNormal,
    kAnnotative,
    kText,
    kTag,
    kPrompt,
    kContents,
    kStyle,
    kPosition,
    kLocation,
    kAlignmentPoint,
    kDirection,
    kAttachment,
    kWidth,
    kHeight,
    kTextHeight,
    kLineSpacingFactor,
    kRotation,
    kWidthFactor,
    kOblique,
    kHorizontalMode,
    kVerticalMode,
    kThickness,
    kMirroredInX,
    kMirroredInY,
    kBlock,
    kScale,
    kAttributes,
    kStart,
    kEnd,
    kFieldCount
};
inline constexpr const char* kFieldNames[kFieldCount] = {
    "type",        "handle",           "layer",        "normal",      "annotative",  "text",
    "tag",         "prompt",           "contents",     "style",       "position",    "location",
    "alignmentPoint", "direction",     "attachment",   "width",       "height",      "textHeight",
    "lineSpacingFactor", "rotation",   "widthFactor",  "oblique",     "horizontalMode", "verticalMode",
    "thickness",   "mirroredInX",      "mirroredInY",  "block",       "scale",       "attributes",
    "start",       "end"};

// Members of table entries (layers, styles, blocks) and of the ucs and annotation scale.
enum TableField : int {
    kTableName,
    kTableLocked,
    kTableFont,
    kTableWidthFactor,
    kTableOblique,
    kTableBase,
    kTableEntities,
    kTableFieldCount
};
inline constexpr const char* kTableFieldNames[kTableFieldCount] = {"name",    "locked", "font",    "widthFactor",
                                                                   "oblique", "base",   "entities"};

// The fields the host writes for a record, in the order it writes them (optional
// ones only when they say something). Answers how many were put in `out`.
std::size_t hostFieldOrder(const QvDbImpObject& r, std::uint8_t (&out)[kFieldCount]);
// True for fields whose value is a number that is not always an integer.
bool isRealField(int field);

// The top-level member's field, or -1 for a member this host does not know.
int topField(std::string_view key);
// The entity member's field when it belongs to the kind, else -1 (kept as unknown).
int entityField(std::string_view key, EntityKind kind);
// The same in two steps, for a reader that looks each member up before it knows the
// kind: the field of any kind by that name, or -1; then whether the kind has it.
int anyEntityField(std::string_view key);
bool kindHasField(EntityKind kind, int field);
// The table member's field, or -1; `block` and `style` say which fields the entry has.
int tableField(std::string_view key, bool style, bool block);
// "TEXT" -> EntityKind::Text, ...; false for a name that is no kind.
bool entityKindOfName(std::string_view name, EntityKind& kind);

}  // namespace qvsim
