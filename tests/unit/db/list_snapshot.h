// An entity's DXF list copied into plain values, to compare an entity before and after.
#pragma once

#include <string>
#include <vector>

#include "host/qvdb.h"

namespace dbtest {

struct Group {
    short code;
    std::wstring text;
    double numbers[3];
    bool operator==(const Group& o) const
    {
        return code == o.code && text == o.text && numbers[0] == o.numbers[0] && numbers[1] == o.numbers[1] &&
               numbers[2] == o.numbers[2];
    }
};

// The list of the entity (and of a block reference's attributes after it).
inline std::vector<Group> snapshot(QvDbObjectId id)
{
    std::vector<Group> out;
    EntityName name = {0, 0};
    if (qvdbGetXelName(name, id) != Qvhx::eOk)
        return out;
    resbuf* list = qvdbEntGet(name);
    for (const resbuf* n = list; n; n = n->rbnext) {
        Group g{n->restype, L"", {0, 0, 0}};
        if (n->restype == -1 || n->restype == 0 || (n->restype >= 1 && n->restype <= 9))
            g.text = n->restype == -1 ? L"" : n->resval.rstring;
        else if ((n->restype >= 10 && n->restype < 40) || n->restype == 210)
            g = {n->restype, L"", {n->resval.rpoint[0], n->resval.rpoint[1], n->resval.rpoint[2]}};
        else if (n->restype >= 40 && n->restype < 60)
            g.numbers[0] = n->resval.rreal;
        else
            g.numbers[0] = n->resval.rint;
        out.push_back(g);
    }
    qvutRelRb(list);
    return out;
}

}  // namespace dbtest
