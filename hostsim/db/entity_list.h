// An entity's DXF list, as qvdbEntGet answers it.
//
// Every kind: -1 entity name, 0 type name, 5 handle, 8 layer. Then
//   TEXT/ATTDEF/ATTRIB: 10 position and 11 alignment point in the text's own system
//     (its normal's arbitrary axes), 40 height, 41 width factor, 50 rotation, 51 oblique,
//     7 style, 1 string, 71 mirror flags (2 backward, 4 upside down), 72 horizontal and
//     73 vertical mode, 210 normal; ATTDEF/ATTRIB 2 tag, ATTDEF 3 prompt
//   MTEXT: 10 location (world), 40 text height, 41 defined width, 71 attachment,
//     1 contents, 7 style, 11 direction (world), 50 rotation, 44 line spacing, 210
//   RTEXT: 10 position (world), 40 height, 50 rotation, 1 contents, 7 style, 210
//   INSERT: 2 block, 10 position in its own system, 41-43 scales, 50 rotation,
//     66 1 when it has attributes, 210
//   LINE: 10 start, 11 end (world), 210
#pragma once

#include "host/qvresbuf.h"

class QvDbImpObject;

namespace qvsim {

class InsertRecord;
// Group 66: the block reference carries attributes that are not erased.
bool hasLiveAttributes(const InsertRecord& insert);

// Errors: null for a record in no database (it has no name).
resbuf* entityList(const QvDbImpObject& record);

}  // namespace qvsim
