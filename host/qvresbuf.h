// Result codes, result-buffer lists and the selection-style names shared by every host call.
#pragma once

#include <cstdint>

#include "qvhx_export.h"

// Results of command-line, selection and list calls.
enum : int {
    ResultNormal = 5100,   // the call did what was asked
    ResultNone = 5000,     // empty input (Enter)
    ResultError = -5001,   // the call failed; see ERRNO
    ResultCancel = -5002,  // the user cancelled (Escape)
    ResultReject = -5003,  // the request was refused as invalid
    ResultKeyword = -5005, // the user answered with a keyword; read it with qvedGetInput
};

// Type codes of result-buffer nodes that are not DXF group codes.
enum : short {
    TypeNone = 5000,       // also ends a qvutBuildList argument list
    TypeReal = 5001,
    TypePoint = 5002,      // 2D point (z ignored)
    TypeShort = 5003,
    TypeAngle = 5004,
    TypeString = 5005,
    TypeEntityName = 5006,
    TypePickSet = 5007,
    TypeOrient = 5008,
    Type3dPoint = 5009,
    TypeLong = 5010,
    TypeDxf0 = 5020,       // group 0 handed to qvutBuildList
};

// An entity or a selection set as the command line names it: two 64-bit words.
typedef std::int64_t EntityName[2];
typedef std::int64_t SelectionSet[2];

union QvResVal {
    double rreal;
    double rpoint[3];
    short rint;
    std::int32_t rlong;
    wchar_t* rstring;      // owned by the node; released with it
    std::int64_t rlname[2];
};

// One node of a singly linked result-buffer list. Lists handed out by the host are
// released by the caller with qvutRelRb; strings inside are released with them.
struct resbuf {
    resbuf* rbnext;
    short restype;
    QvResVal resval;
};

// Builds a list from (type or group code, value) pairs ended by TypeNone; the value's
// C type follows the code (reals and points as double / double*, strings as
// const wchar_t*, 16-bit codes as int, names as const std::int64_t*).
// Returns null when a code is unknown or memory runs out.
QVHX_API resbuf* qvutBuildList(int code, ...);
// A new single node of the given type, zeroed; null for an unknown type.
QVHX_API resbuf* qvutNewRb(int type);
// Releases a whole list (the node and every node after it). Null is allowed.
QVHX_API int qvutRelRb(resbuf* list);
