// What LIST prints for an object: its handle, kind, layer, style, height, justification
// by its keyword name and its points in the current UCS. One function, so that every
// front end (the command line, a browser's tooltip) shows the same text.
#pragma once

#include <string>

class QvDbImpObject;

namespace qvsim {

class Database;

// The keyword name of a single-line text's justification ("Left", "Align", "MC", ...);
// "?" for a pair no text can have.
std::wstring justificationName(int horzMode, int vertMode);
// The keyword name of a paragraph's attachment point 1..9 ("TL" ... "BR").
std::wstring attachmentName(int attachment);

// The object's lines, without a leading or trailing line break. Distances are shown
// with the drawing's LUNITS and LUPREC; points in its current UCS. Attributes of a
// block reference follow it, indented.
std::wstring describeEntity(const Database& db, const QvDbImpObject& record);

}  // namespace qvsim
