// SCALETEXT: every selected text object resized about one point of its own, with a
// summary of what was scaled and what its annotative property passed over.
#include <cmath>
#include <iterator>

#include "crxapps/tklib/open_object.h"
#include "crxapps/tklib/utility.h"
#include "crxapps/tscale/commands.h"
#include "crxapps/tscale/dwg_data.h"
#include "crxapps/tscale/prompt_text.h"
#include "crxapps/tscale/res/resource.h"
#include "crxapps/tscale/selection_guard.h"
#include "host/qvdb.h"
#include "host/qved.h"

namespace {

// Sizes in wide characters, terminator included.
constexpr std::size_t kNumberBufferSize = 128;
constexpr std::size_t kMessageBufferSize = 512;

constexpr int kUnitsDecimal = 2;

// Shows a summary line: resource format `id` with the count as text.
bool showCount(unsigned id, int count)
{
    wchar_t countText[kNumberBufferSize] = L"";
    if (!numberText(static_cast<double>(count), kUnitsDecimal, 0, countText, std::size(countText)))
        return false;
    wchar_t message[kMessageBufferSize] = L"";
    formatResource(id, countText, message, std::size(message));
    qvedPrompt(message);
    return true;
}

// A factor that scaleObject may be given: it must keep the text a text of some size.
bool usableFactor(double factor)
{
    return std::isfinite(factor) && factor > 0.0;
}

}  // namespace

void cmdScaleText()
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

    if (!promptJustification(record, true))
        return;
    if (!UI_getValue(record))
        return;
    std::int32_t count = 0;
    if (qvedSSLength(workingSet, &count) == ResultNormal)
        scaleTextObjects(record, workingSet, count);
}

bool scaleTextObjects(const DwgData* record, const SelectionSet workingSet, int count)
{
    int scaledCount = 0;
    int annotativeCount = 0;
    for (int i = 0; i < count; ++i) {
        EntityName name = {0, 0};
        if (qvedSSName(workingSet, i, name) != ResultNormal)
            continue;
        bool annotative = false;
        if (scaleTextObject(record, name, annotative))
            ++scaledCount;
        if (annotative)
            ++annotativeCount;
    }

    if (scaledCount > 0 && !showCount(IDS_MSG_SCALED, scaledCount))
        return false;
    switch (record->scaleMode) {
    case kScaleToHeight:
        if (annotativeCount > 0 && !showCount(IDS_MSG_ANNO_SKIPPED, annotativeCount))
            return false;
        break;
    case kScaleToPaperHeight:
        if (annotativeCount < count && !showCount(IDS_MSG_NONANNO_SKIPPED, count - annotativeCount))
            return false;
        break;
    default:
        break;
    }
    return true;
}

bool scaleTextObject(const DwgData* record, const EntityName entityName, bool& annotative)
{
    annotative = false;
    QvDbObjectId id;
    if (qvdbGetObjectId(id, entityName) != Qvhx::eOk)
        return false;

    QvGePoint3d basePoint(0.0, 0.0, 0.0);
    if (!qvtkGetJustPoint(id, record->horzMode, record->vertMode, basePoint,
                          record->useTextExtents)) {
        reportError(L"Could not get justification point");
        return false;
    }

    annotative = false;
    if (id.isValid())
        isAnnotative(id, annotative);

    double factor = record->scaleFactor;
    if (record->scaleMode != kScaleByFactor) {
        // Height mode is for plain objects, paper height for annotative ones.
        if (record->scaleMode == kScaleToPaperHeight && !annotative)
            return false;
        if (record->scaleMode == kScaleToHeight && annotative)
            return false;
        double currentHeight = 0.0;
        if (!getTextHeight(id, currentHeight)) {
            reportError(L"Unable to get current text height");
            return false;
        }
        if (currentHeight == 0.0)
            return false;
        factor = record->height / currentHeight;
    }
    // A zero, negative or endless factor (a height of 0.0 from an unreadable
    // "textsize", say) is passed over like a text of height 0.0.
    if (!usableFactor(factor))
        return false;
    return scaleObject(id, basePoint, factor);
}

bool isAnnotative(QvDbObjectId objectId, bool& annotative)
{
    OpenObject<QvDbObject> object;
    if (object.open(objectId, QvDb::kForRead) != Qvhx::eOk)
        return false;
    QvRxObject* extension = object->queryX(QvDbAnnotativeObjectPE::desc());
    const QvRxClass* cls = extension ? extension->isA() : nullptr;
    if (cls && cls->isDerivedFrom(QvDbAnnotativeObjectPE::desc()))
        annotative = static_cast<QvDbAnnotativeObjectPE*>(extension)->annotative(object.get());
    return true;
}
