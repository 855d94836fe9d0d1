// The database that calls without a database of their own act on (the current
// drawing's). The document layer above sets the hook; the database never asks it.
#pragma once

namespace qvsim {

class Database;

using CurrentDatabaseHook = Database* (*)();

// Installs the function that answers the current database (null clears it).
void setCurrentDatabaseHook(CurrentDatabaseHook hook);
// The current database; null when no hook is set or no drawing is open.
Database* currentDatabase();

}  // namespace qvsim
