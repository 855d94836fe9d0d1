// The host's globals that a module's calls for every text read, declared as the
// library's own.
//
// Every area is compiled with hidden visibility, so these are the library's own already,
// but a declaration in a header is not marked so, and the compiler reaches it through its
// address in the global offset table: two instructions for each read or count. Declared
// hidden again here, a read is one, relative to the code. Included by the files whose
// calls a command makes by the dozen for every text (nodes, translations, selection);
// nowhere but on ELF, where the mark means just that.
#pragma once

#include "hostsim/base/accounting.h"
#include "hostsim/db/current_database.h"
#include "hostsim/db/database.h"
#include "hostsim/faults/faults.h"
#include "hostsim/progress/progress.h"

#if defined(__ELF__) && defined(__GNUC__)
namespace qvsim::detail {
extern bool g_faultsActive [[gnu::visibility("hidden")]];
extern Accounting g_accounting [[gnu::visibility("hidden")]];
extern Database* g_currentDatabase [[gnu::visibility("hidden")]];
extern DatabasesBySerial g_databasesBySerial [[gnu::visibility("hidden")]];
}  // namespace qvsim::detail
namespace qvsim::progress_detail {
extern std::size_t g_nextCheck [[gnu::visibility("hidden")]];
}  // namespace qvsim::progress_detail
#endif
