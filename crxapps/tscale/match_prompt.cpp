// SCALETEXT's Match option: the new height taken from a text object the user picks,
// also one nested inside a block reference.
#include <iterator>

#include "crxapps/tklib/utility.h"
#include "crxapps/tscale/commands.h"
#include "crxapps/tscale/dwg_data.h"
#include "crxapps/tscale/prompt_text.h"
#include "crxapps/tscale/res/resource.h"
#include "crxapps/tscale/system_vars.h"
#include "host/qvdb.h"
#include "host/qved.h"

namespace {

// Sizes in wide characters, terminator included.
constexpr std::size_t kPromptBufferSize = 512;
constexpr std::size_t kMatchMessageSize = 100;

constexpr int kUnitsOfDrawing = -1;
constexpr int kPrecisionOfDrawing = -1;

// ERRNO after a pick answered with empty input.
constexpr int kErrnoEmptyPick = 52;

// One pick: an object under the point (its id, whether it sits in a block reference
// and the block-to-world matrix), a pick to be asked again, or a cancel.
enum class PickOutcome { Retry, Cancelled, Picked };

PickOutcome pickObject(QvDbObjectId& id, bool& nested, QvGeMatrix3d& xform)
{
    writeShortVar(L"ERRNO", 0);
    wchar_t prompt[kPromptBufferSize] = L"";
    loadText(IDS_PROMPT_MATCH_PICK, prompt, std::size(prompt));

    EntityName name = {0, 0};
    QvGePoint3d point;
    resbuf* containers = nullptr;
    const int result = qvedNEntSelP(prompt, name, point, 0, xform, &containers);
    nested = containers != nullptr;
    qvutRelRb(containers);

    if (result == ResultCancel)
        return PickOutcome::Cancelled;
    if (result != ResultNormal)
        return PickOutcome::Retry;
    QvDbObjectId picked;
    if (qvdbGetObjectId(picked, name) != Qvhx::eOk)
        return PickOutcome::Retry;
    id = picked;
    return PickOutcome::Picked;
}

}  // namespace

int UI_getMatchValue(DwgData* record)
{
    QvDbObjectId id;
    bool nested = false;
    QvGeMatrix3d xform;
    writeShortVar(L"ERRNO", 0);

    while (id.isNull()) {
        int errorNumber = -1;
        if (!readIntegerVar(L"ERRNO", errorNumber))
            errorNumber = -1;
        if (errorNumber == kErrnoEmptyPick)
            break;

        switch (pickObject(id, nested, xform)) {
        case PickOutcome::Cancelled:
            return ResultCancel;
        case PickOutcome::Retry:
            continue;
        case PickOutcome::Picked:
            break;
        }
        if (id.isNull())
            continue;

        if (!isTextObject(id)) {
            wchar_t message[kPromptBufferSize] = L"";
            loadText(IDS_MSG_NOT_TEXT, message, std::size(message));
            echoMessage(message);
            break;
        }

        double height = 0.0;
        const bool read = nested ? getNestedTextHeight(id, xform, height) : getTextHeight(id, height);
        if (!read) {
            reportError(L"Cannot determine height");
            return ResultError;
        }
        wchar_t heightText[kMatchMessageSize] = L"";
        if (!numberText(height, kUnitsOfDrawing, kPrecisionOfDrawing, heightText, std::size(heightText)))
            return 0;
        wchar_t message[kMatchMessageSize] = L"";
        formatResource(IDS_MSG_MATCHED_HEIGHT, heightText, message, std::size(message));
        echoMessage(message);
        record->height = height;
        return ResultNormal;
    }
    return ResultError;
}
