// The database that calls without a database of their own act on (the current
// drawing's). The document layer above tells it whenever the current document, or the
// drawing in it, changes; the database layer never asks.
#pragma once

namespace qvsim {

class Database;

namespace detail {
// A plain pointer, read with no call: modules reach it a dozen times for every text a
// command changes (each coordinate translation to or from the UCS asks for it).
extern Database* g_currentDatabase;
}  // namespace detail

// Makes `db` the current database (null: no drawing is open).
void setCurrentDatabase(Database* db);
// The current database; null when no drawing is open.
inline Database* currentDatabase() { return detail::g_currentDatabase; }

}  // namespace qvsim
