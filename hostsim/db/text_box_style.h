// The style a single-line text's own reference names, found as the style table finds it.
#pragma once

#include "hostsim/db/database.h"

namespace qvsim {

// The entry db.styleOf(style) answers. A reference some entry holds (a record's own style
// is the table's spelling) is found with no call and no comparison of spellings: a text's
// box is asked for twice a command, and settling measures it again.
inline const TextStyle* styleOfReference(const Database& db, NameRef style)
{
    if (style)
        for (const TextStyle& s : db.styles())
            if (s.name == style)
                return &s;
    return db.styleOf(style);
}

}  // namespace qvsim
