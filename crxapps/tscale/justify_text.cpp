// JUSTIFYTEXT: a new justification for every selected text object, the text staying
// where it is on the page.
#include "crxapps/tklib/utility.h"
#include "crxapps/tscale/commands.h"
#include "crxapps/tscale/dwg_data.h"
#include "crxapps/tscale/selection_guard.h"
#include "host/qvdb.h"
#include "host/qved.h"

void cmdJustifyText()
{
    DwgData* record = currentDwgData();
    if (!record) {
        reportError(L"Error getting data associated with this drawing");
        return;
    }
    SelectionSet workingSet = {0, 0};
    if (!selectTextObjects(workingSet))
        return;
    SelectionSetGuard freeWorkingSet(workingSet);

    // "Existing" leaves (-1, -1): every object keeps what it has.
    if (promptJustification(record, false) && record->horzMode >= 0)
        justifyTextObjects(record, workingSet);
}

bool justifyTextObjects(const DwgData* record, const SelectionSet workingSet)
{
    if (record->vertMode < 0)
        return false;
    std::int32_t count = 0;
    if (qvedSSLength(workingSet, &count) != ResultNormal)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        EntityName name = {0, 0};
        if (qvedSSName(workingSet, i, name) != ResultNormal)
            continue;
        QvDbObjectId id;
        if (qvdbGetObjectId(id, name) != Qvhx::eOk)
            continue;
        // A failure has been reported by the toolkit and stops nothing.
        setTextJustification(id, record->horzMode, record->vertMode);
    }
    return true;
}
