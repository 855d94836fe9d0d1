// The two text commands, the selection they work on and the prompts they ask.
//
// Errors: bool functions answer false when the user cancelled or something failed
// (having said what, where the user can be told); the two option prompts offered by
// another prompt answer a host result code instead. Nothing here throws.
#pragma once

#include <cstddef>

#include "host/qvresbuf.h"

class DwgData;
class QvDbObjectId;

// ---- commands ---------------------------------------------------------------------
// Registered as SCALETEXT and JUSTIFYTEXT.
void cmdScaleText();
void cmdJustifyText();

// ---- selection --------------------------------------------------------------------
// Asks for text objects (TEXT, MTEXT, ATTDEF and block references with attributes) and
// fills a new working set, each block reference giving way to its attributes. True:
// `workingSet` names a set, possibly empty, that the caller frees with qvedSSFree.
// False: the command is to end and there is nothing to free.
bool selectTextObjects(SelectionSet workingSet);

// ---- justification ----------------------------------------------------------------
// Prints `text` on the command line unless command echo is held back: "CMDECHO" is not
// 1 and "CMDACTIVE" has bit 0x20 set (a program call) or cannot be read.
void echoMessage(const wchar_t* text);
// Asks SCALETEXT's base point (forScale) or JUSTIFYTEXT's justification and stores the
// pair in the record. False on cancel, a host error or a keyword no table knows.
bool promptJustification(DwgData* record, bool forScale);
// Loads the display text of a known pair into `text` (`size` characters with the
// terminator); any other pair is reported and leaves `text` as it was.
bool justificationKeywordId(int horzMode, int vertMode, wchar_t* text, std::size_t size);
// The pair of one of the fifteen justification keywords (whole text, same case);
// anything else is reported and leaves both outputs as they were.
bool parseJustification(const wchar_t* text, int& horzMode, int& vertMode);

// ---- JUSTIFYTEXT ------------------------------------------------------------------
// Gives every member of the working set the record's pair; false when the pair is
// "Existing" or the set cannot be read.
bool justifyTextObjects(const DwgData* record, const SelectionSet workingSet);

// ---- size prompts -----------------------------------------------------------------
// The new height, or by keyword a scale factor, a paper height or a matched height;
// leaves scaleMode and its value in the record. False on cancel or failure.
bool UI_getValue(DwgData* record);
bool UI_getPaperHeightValue(DwgData* record);
bool UI_getScaleValue(DwgData* record);
// The scale factor as new length over reference length: the result of the last input.
int UI_getReferenceValue(DwgData* record);
// A height picked from a text object: ResultNormal when stored, ResultCancel when the
// pick was cancelled, ResultError or 0 when it failed.
int UI_getMatchValue(DwgData* record);

// ---- SCALETEXT --------------------------------------------------------------------
// Scales the `count` members of the working set and shows the summary; false only
// when a count cannot be turned into text.
bool scaleTextObjects(const DwgData* record, const SelectionSet workingSet, int count);
// Scales one object about its base point; `annotative` tells whether it was found
// annotative. True when it was scaled.
bool scaleTextObject(const DwgData* record, const EntityName entityName, bool& annotative);
// Reads the annotative property; false (and `annotative` untouched) when the object
// cannot be opened.
bool isAnnotative(QvDbObjectId objectId, bool& annotative);
