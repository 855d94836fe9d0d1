// The member names of drawing files, shared by the reader and the writer.
#pragma once

#include <string_view>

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

// The top-level member's field, or -1 for a member this host does not know.
int topField(std::string_view key);
// The entity member's field when it belongs to the kind, else -1 (kept as unknown).
int entityField(std::string_view key, EntityKind kind);
// "TEXT" -> EntityKind::Text, ...; false for a name that is no kind.
bool entityKindOfName(std::string_view name, EntityKind& kind);

}  // namespace qvsim
