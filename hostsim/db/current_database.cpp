// The current database, as the document layer last set it.
#include "hostsim/db/current_database.h"

namespace qvsim {

Database* detail::g_currentDatabase = nullptr;

void setCurrentDatabase(Database* db) { detail::g_currentDatabase = db; }

}  // namespace qvsim
