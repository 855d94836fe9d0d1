// The selection both text commands work on: text objects, with block references giving
// way to their attributes.
#include <memory>

#include "crxapps/tklib/open_object.h"
#include "crxapps/tklib/resbuf_list.h"
#include "crxapps/tklib/utility.h"
#include "crxapps/tscale/commands.h"
#include "crxapps/tscale/selection_guard.h"
#include "host/qvdb.h"
#include "host/qved.h"

namespace {

// TEXT, MTEXT and ATTDEF, or INSERT whose attributes-follow flag is 1.
resbuf* buildTextFilter()
{
    return qvutBuildList(-4, L"<OR",
                         TypeDxf0, L"ATTDEF",
                         TypeDxf0, L"TEXT",
                         TypeDxf0, L"MTEXT",
                         -4, L"<AND",
                         TypeDxf0, L"INSERT",
                         66, 1,
                         -4, L"AND>",
                         -4, L"OR>",
                         TypeNone);
}

void addObject(QvDbObjectId id, SelectionSet workingSet)
{
    EntityName name = {0, 0};
    if (qvdbGetXelName(name, id) == Qvhx::eOk)
        qvedSSAdd(name, workingSet, workingSet);
}

void addAttributes(std::unique_ptr<QvDbObjectIterator> attributes, SelectionSet workingSet)
{
    for (attributes->start(false); !attributes->done(); attributes->step(false, true)) {
        EntityName name = {0, 0};
        if (qvdbGetXelName(name, attributes->objectId()) != Qvhx::eOk)
            continue;
        if (qvedSSAdd(name, workingSet, workingSet) != ResultNormal)
            reportError(L"failed to add attribute ename to ss");
    }
}

// One member of the user's selection into the working set.
void takeSelected(const SelectionSet selection, std::int32_t index, SelectionSet workingSet)
{
    EntityName name = {0, 0};
    if (qvedSSName(selection, index, name) != ResultNormal)
        return;
    QvDbObjectId id;
    if (qvdbGetObjectId(id, name) != Qvhx::eOk || id.isNull())
        return;
    OpenObject<QvDbObject> object;
    if (object.open(id, QvDb::kForRead) != Qvhx::eOk)
        return;
    const QvRxClass* cls = object->isA();
    if (!cls || !cls->isDerivedFrom(QvDbBlockReference::desc())) {
        object.close();
        addObject(id, workingSet);
        return;
    }
    // The block reference is closed before its attributes are walked, so that nothing
    // of it is held open while they are named.
    std::unique_ptr<QvDbObjectIterator> attributes(
        static_cast<QvDbBlockReference*>(object.get())->attributeIterator());
    object.close();
    if (attributes)
        addAttributes(std::move(attributes), workingSet);
}

}  // namespace

bool selectTextObjects(SelectionSet workingSet)
{
    ResbufList filter(buildTextFilter());
    if (!filter) {
        // Without its filter the selection would admit every kind of object.
        reportError(L"Could not build the selection filter");
        return false;
    }

    SelectionSet selection = {0, 0};
    if (qvedSSGet(L"_:L:C", nullptr, nullptr, filter.get(), selection) != ResultNormal)
        return false;
    filter.release();
    SelectionSetGuard freeSelection(selection);

    std::int32_t count = 0;
    if (qvedSSLength(selection, &count) != ResultNormal)
        return false;

    if (qvedSSAdd(nullptr, nullptr, workingSet) != ResultNormal) {
        reportError(L"Could not create an new selection set");
        return false;
    }

    for (std::int32_t i = 0; i < count; ++i)
        takeSelected(selection, i, workingSet);
    return true;
}
