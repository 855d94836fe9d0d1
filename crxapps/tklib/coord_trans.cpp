// Point translation through the host's qvedTrans, with one-node lists for the two systems.
#include "crxapps/tklib/coord_trans.h"

#include "crxapps/tklib/resbuf_list.h"
#include "host/qved.h"

namespace {

resbuf* newCodeNode(short code)
{
    resbuf* node = qvutNewRb(TypeShort);
    if (node)
        node->resval.rint = code;
    return node;
}

resbuf* newEntityNode(const EntityName entity)
{
    resbuf* node = qvutNewRb(TypeEntityName);
    if (node) {
        node->resval.rlname[0] = entity[0];
        node->resval.rlname[1] = entity[1];
    }
    return node;
}

// Each node is released on its own: they are two lists, not one.
bool translate(QvGePoint3d& point, resbuf* fromNode, resbuf* toNode)
{
    const ResbufList from(fromNode);
    const ResbufList to(toNode);
    if (!from || !to)
        return false;
    const QvGePoint3d source = point;
    QvGePoint3d result;
    const bool ok = qvedTrans(source, from.get(), to.get(), 0, result) == ResultNormal;
    if (ok)
        point = result;
    return ok;
}

}  // namespace

bool transPoint(QvGePoint3d& point, short from, short to)
{
    return translate(point, newCodeNode(from), newCodeNode(to));
}

bool transEntityPoint(QvGePoint3d& point, const EntityName entity, short to)
{
    return translate(point, newEntityNode(entity), newCodeNode(to));
}
