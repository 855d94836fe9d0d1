// Undo and redo by whole commands, with a bound on the memory the history holds.
//
// Each command records, for every object it changed, only the fields that differ
// (hostsim/db/undo_journal.h), the objects it added, and the drawing-wide state
// (tables, UCS, annotation scale, drawing-saved system variables) it changed. A
// command that changed nothing leaves no journal. Undo and redo swap a journal's
// values with the drawing's, so both cost what the command changed.
// [X] any number of commands undone, latest first, and redone until a new change
// [X] the history bounded in bytes: oldest commands are forgotten first; the latest
//     command is always kept (a limit of 0 keeps none)
// [ ] undo marks, groups, or undo of host commands (UCS, SETVAR): only commands journal
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class QvDbImpObject;

namespace qvsim {

class Database;

// Starts recording a command (a command still recording is finished first).
void beginCommand(Database& db, std::wstring_view name = L"");
// Finishes recording; later changes belong to no command until the next begins.
// True when the command changed the drawing (its journal is kept unless the limit is 0).
bool endCommand(Database& db);
// Restores the state before the last finished (or still running) command; `name`
// receives the command's name. False when there is nothing to undo, or while an
// object of the drawing is open.
bool undoLastCommand(Database& db, std::wstring* name = nullptr);
// Puts back the last command undone. False when there is none (a new change forgets
// what was undone), or while an object is open.
bool redoLastUndone(Database& db, std::wstring* name = nullptr);

// The most memory one drawing's history may hold (all drawings; default 256 MB).
void setUndoMemoryLimit(std::size_t bytes);
std::size_t undoMemoryLimit();
// What the drawing's history holds now, roughly.
std::size_t undoHistoryBytes(const Database& db);

// Called by the database: before an object's state first changes in a command, and
// when an object open for write is closed (its changes are compacted once another
// object is opened for write, or the command ends).
void journalBeforeChange(Database& db, QvDbImpObject& record);
void journalObjectClosed(Database& db, QvDbImpObject& record);
void journalAdded(Database& db, QvDbImpObject& record);
// Called before a single-line text's own text is written while it is open for write: the
// journal's copy of the text takes the characters then (the copy leaves them out until a
// change of them is announced).
void journalTextWillChange(Database& db, QvDbImpObject& record);

}  // namespace qvsim
