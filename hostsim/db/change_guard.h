// The guard of every setter, inline: a command calls a text's setters for each text it
// changes, and the guard is a few loads and stores.
#pragma once

#include "hostsim/db/object_access.h"
#include "hostsim/db/open_state.h"

namespace qvsim {

// What beginChange answers and notes (object_access.h).
inline Qvhx::ErrorStatus noteChange(const QvDbObject* object, bool relayout)
{
    QvDbImpObject* rec = recordOrNull(object);
    if (!rec)
        return Qvhx::eNullObjectPointer;
    OpenState& st = rec->id.open;
    if (!st.writer)
        return Qvhx::eNotOpenForWrite;
    st.changed = true;
    st.relayout = st.relayout || relayout;
    return Qvhx::eOk;
}

}  // namespace qvsim
