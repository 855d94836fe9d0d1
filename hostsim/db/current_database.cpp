// The current-database hook, set by the document layer.
#include "hostsim/db/current_database.h"

namespace qvsim {

namespace {
CurrentDatabaseHook g_hook = nullptr;
}

void setCurrentDatabaseHook(CurrentDatabaseHook hook) { g_hook = hook; }

Database* currentDatabase() { return g_hook ? g_hook() : nullptr; }

}  // namespace qvsim
