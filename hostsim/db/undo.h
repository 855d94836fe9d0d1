// Undo by whole commands: the state before a command comes back whole.
//
// Each command records an object's state just before its first change (its first open
// for write, or an internal change), the objects it added, and the drawing-wide state
// (tables, UCS, annotation scale, drawing-saved system variables) as it began; a
// command over many objects stays linear in what it touched.
// [X] any number of commands undone, latest first
// [ ] redo
#pragma once

namespace qvsim {

class Database;

// Starts recording a command (a command still recording is finished first).
void beginCommand(Database& db);
// Finishes recording; later changes belong to no command until the next begins.
void endCommand(Database& db);
// Restores the state before the last finished (or still running) command. False when
// there is nothing to undo, or while an object of the drawing is open.
bool undoLastCommand(Database& db);

}  // namespace qvsim
