// The host's command line: output, input calls, picks, selection sets, system
// variables, the text box and coordinate translation, and the command stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qvge.h"
#include "qvhx_export.h"
#include "qvresbuf.h"
#include "qvrx.h"

// ---- output -------------------------------------------------------------------
// printf-style output on the command line; %s takes a wide string, %hs a narrow one.
QVHX_API int qvutPrintf(const wchar_t* format, ...);
// Prints a text as it stands.
QVHX_API int qvedPrompt(const wchar_t* text);

// ---- input --------------------------------------------------------------------
// Arms the next input call: bit 1 refuses empty input, 2 zero, 4 negative values.
// `keywords` is a blank-separated list (local names, then "_" and the global names),
// or null. Capital letters of a keyword are its abbreviation.
QVHX_API int qvedInitGet(int flags, const wchar_t* keywords);
// A distance, typed or shown with two points (with `base`, one point from it).
// ResultNormal with the value, ResultNone, ResultKeyword, ResultCancel.
QVHX_API int qvedGetDist(const QvGePoint3d* base, const wchar_t* prompt, double* result);
// A keyword of the armed list (answered with its global name), or ResultNone.
QVHX_API int qvedGetKword(const wchar_t* prompt, wchar_t* result, std::size_t size);
// After ResultKeyword: the keyword (global name) or the word typed.
QVHX_API int qvedGetInput(wchar_t* result, std::size_t size);
// Picks one object, the innermost under the point through block references.
// `xform` receives the block-to-world matrix (identity when not nested), `refstk`
// the list of containers, innermost first (null when not nested), for the caller to
// release. Pick flag 0: the user picks. A pick on nothing sets ERRNO 7, empty input
// ERRNO 52; both answer ResultError.
QVHX_API int qvedNEntSelP(const wchar_t* prompt, EntityName name, QvGePoint3d& point,
                          int pickFlag, QvGeMatrix3d& xform, resbuf** refstk);

// ---- system variables ---------------------------------------------------------
// Fills `value` with the variable's type code and value (a string value is allocated
// in rstring; the caller frees it with qvutRelRb or delete[]).
QVHX_API int qvedGetVar(const wchar_t* name, resbuf* value);
QVHX_API int qvedSetVar(const wchar_t* name, const resbuf* value);

// ---- help ---------------------------------------------------------------------
QVHX_API int qvedSetFunHelp(const wchar_t* function, const wchar_t* helpFile,
                            const wchar_t* topic, int command);

// ---- selection sets -----------------------------------------------------------
// Asks for objects (mode null for the interactive prompt, or a mode string such as
// "_:L:C"); `filter` restricts what may enter. ResultNormal, ResultError when
// nothing was selected, ResultCancel.
QVHX_API int qvedSSGet(const wchar_t* mode, const void* pt1, const void* pt2,
                       const resbuf* filter, SelectionSet ss);
// With no name and no source set: a new empty set in `result`. Otherwise adds `name`
// to `set` (which must be `result`); a member is kept once.
QVHX_API int qvedSSAdd(const EntityName name, const SelectionSet set, SelectionSet result);
QVHX_API int qvedSSLength(const SelectionSet ss, std::int32_t* length);
QVHX_API int qvedSSName(const SelectionSet ss, std::int32_t index, EntityName name);
QVHX_API int qvedSSFree(const SelectionSet ss);

// ---- geometry services --------------------------------------------------------
// The box of a single-line text's entity list: two opposite corners relative to its
// group 10 point, in the text's unrotated frame, lower-left first as the text reads:
// a backward text answers the corner at its start first and its far end second.
QVHX_API int qvedTextBox(const resbuf* entity, QvGePoint3d& lowerLeft, QvGePoint3d& upperRight);
// Translates between coordinate systems: a TypeShort node with 0 world, 1 the
// current UCS, or a TypeEntityName node for that entity's own system. `displacement`
// non-zero treats the point as a vector.
QVHX_API int qvedTrans(const QvGePoint3d& point, const resbuf* from, const resbuf* to,
                       int displacement, QvGePoint3d& result);

// ---- commands -----------------------------------------------------------------
typedef void (*QvRxFunctionPtr)();
class QvEdUIContext;
class QvEdCommand;

namespace QvEdCommandFlags {
constexpr std::int32_t kModal = 0;
constexpr std::int32_t kTransparent = 1;
constexpr std::int32_t kUsePickSet = 2;
constexpr std::int32_t kRedraw = 4;
}  // namespace QvEdCommandFlags

// The registered commands, in groups; reached through the system registry under
// QVED_COMMAND_STACK.
class QVHX_API QvEdCommandStack : public QvRxObject {
public:
    static QvRxClass* desc();
    // The stack copies the names.
    virtual Qvhx::ErrorStatus addCommand(const wchar_t* group, const wchar_t* globalName,
                                         const wchar_t* localName, std::int32_t flags,
                                         QvRxFunctionPtr function,
                                         QvEdUIContext* context = nullptr,
                                         int functionCode = -1, void* resourceHandle = nullptr,
                                         QvEdCommand** command = nullptr) = 0;
    virtual Qvhx::ErrorStatus removeCmd(const wchar_t* group, const wchar_t* globalName) = 0;
    virtual Qvhx::ErrorStatus removeGroup(const wchar_t* group) = 0;
};
