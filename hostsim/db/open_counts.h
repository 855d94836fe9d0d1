// The end of an open for read, inline: the counts every open keeps, given back.
#pragma once

#include "hostsim/base/accounting.h"
#include "hostsim/db/database.h"
#include "hostsim/db/records.h"

namespace qvsim {

// Ends one read of a database record that is open for read and not for write. A close
// makes it in place of a call to endOpen, the most common close there is.
inline void endReadOpen(QvDbImpObject& rec)
{
    --rec.id.open.readers;
    --accounting().openObjects;
    --rec.id.db->openCount;
}

}  // namespace qvsim
