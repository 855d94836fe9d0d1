// Drawing files: JSON, UTF-8, read in one pass and saved atomically.
//
// [X] top level: format "qvhx-drawing", version 1, sysvars, ucs, annotationScale,
//     layers, styles, blocks (with their entities), entities, in any order
// [X] every entity kind with the fields of the host interface's property names; points
//     are three numbers in world coordinates, angles radians
// [X] kinds the host does not model kept whole as opaque entities (db/opaque_entity.h)
// [X] every field checked: a wrong type, a missing required field or an out-of-range
//     value is "file:line: what is wrong", naming the entity's handle and the field;
//     nothing is loaded then
// [X] handles unique in the drawing; layers, styles and blocks must exist (names match
//     without regard to case; entries differing only in case are merged, with a note);
//     a block that holds itself (also through others) is refused
// [X] what is no drawing refused by name before reading (folders, FIFOs, devices, files
//     past 8 GiB); nesting past 256 levels, invalid UTF-8, lone surrogate escapes and
//     zero bytes refused; a byte-order mark skipped; control characters escaped in
//     messages
// [X] unknown fields kept (top level, table entries, entities) and written back where
//     they stood; members in the file's order; integers written back as integers
// [X] a large drawing's model space read on several threads (entity_runs.h): the same
//     records, order, notes and errors as one thread gives
// [X] numbers written in the shortest text that reads back as the same double
// [X] saving is atomic: written beside the file, flushed to disk, renamed over it; a
//     failed save leaves the old file as it was
// [ ] older versions, other encodings, binary drawings; unknown members of ucs and
//     annotationScale (dropped), the order of sysvars (sorted)
//
// Required entity fields: type and handle; TEXT/ATTDEF/ATTRIB text, position, height
// (ATTDEF/ATTRIB also tag); MTEXT contents, location, textHeight; RTEXT contents,
// position, height; INSERT block, position; LINE start, end. Others default (layer
// "0", style "Standard", normal 0,0,1, ...). Layer "0" and style "Standard" are added
// when a drawing lacks them. Single-line text that is not left/baseline gets its
// dependent points settled on load, as after a change.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

class Database;

// Errors: false with `error` set ("file:line: what is wrong"); `out` untouched then.
// `notes`, when given, gets what the transcript should say about the file (names that
// differ only in case merged), one line each.
bool loadDrawingFile(const std::string& path, std::unique_ptr<Database>& out, std::string& error,
                     std::vector<std::string>* notes = nullptr);
bool loadDrawingString(std::string_view json, std::unique_ptr<Database>& out, std::string& error,
                       const std::string& sourceName = "<string>", std::vector<std::string>* notes = nullptr);

// Errors: false with `error` set; the file at `path` is then as it was before.
bool saveDrawingFile(const Database& db, const std::string& path, std::string& error);
bool saveDrawingString(const Database& db, std::string& out, std::string& error);

}  // namespace qvsim
