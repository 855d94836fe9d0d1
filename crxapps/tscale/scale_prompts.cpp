// SCALETEXT's size prompts: a new height, a paper height, a scale factor (typed or from
// two reference lengths) or the height of a text object picked in the drawing.
#include <cmath>
#include <cwchar>
#include <iterator>

#include "crxapps/tklib/resbuf_list.h"
#include "crxapps/tklib/utility.h"
#include "crxapps/tscale/commands.h"
#include "crxapps/tscale/dwg_data.h"
#include "crxapps/tscale/module_state.h"
#include "crxapps/tscale/res/resource.h"
#include "crxapps/tscale/system_vars.h"
#include "host/qvdb.h"
#include "host/qved.h"
#include "platform/win32/wformat.h"

namespace {

// Sizes in wide characters, terminator included.
constexpr std::size_t kKeywordBufferSize = 256;
constexpr std::size_t kPromptBufferSize = 512;
constexpr std::size_t kNumberBufferSize = 128;
constexpr std::size_t kMatchMessageSize = 100;

// qvedInitGet flags: zero and negative values refused; 7 refuses empty input as well.
constexpr int kPositiveOrEmpty = 6;
constexpr int kPositive = 7;

constexpr int kUnitsOfDrawing = -1;
constexpr int kUnitsDecimal = 2;
constexpr int kPrecisionOfDrawing = -1;

// ERRNO after a pick answered with empty input.
constexpr int kErrnoEmptyPick = 52;

enum ScaleMode : int { kModeFactor = 0, kModeHeight = 1, kModePaper = 2 };

void loadText(unsigned id, wchar_t* buffer, std::size_t size)
{
    loadResString(id, buffer, static_cast<int>(size));
}

bool numberText(double value, int unit, wchar_t* text, std::size_t size)
{
    return qvdbRToS(value, unit, kPrecisionOfDrawing, text, size) == ResultNormal;
}

// A resource format with its one string argument.
void formatPrompt(unsigned id, const wchar_t* argument, wchar_t* prompt, std::size_t size)
{
    wchar_t format[kPromptBufferSize] = L"";
    loadText(id, format, std::size(format));
    qvwin::formatBounded(prompt, size, format, argument);
}

bool isKeyword(const wchar_t* text, const wchar_t* keyword)
{
    return std::wcscmp(text, keyword) == 0;
}

// One length prompt with no keywords; the value stays as given on empty input.
int askLength(int flags, unsigned promptId, double& value)
{
    wchar_t prompt[kPromptBufferSize] = L"";
    loadText(promptId, prompt, std::size(prompt));
    qvedInitGet(flags, nullptr);
    return qvedGetDist(nullptr, prompt, &value);
}

// The annotation scale as paper units over drawing units; false when it is unusable.
bool annotationScale(double& scale)
{
    if (!readRealVar(L"CANNOSCALEVALUE", scale))
        return false;
    return std::isfinite(scale) && scale > 0.0;
}

// The pick of UI_getMatchValue: the height of a text object, also one nested in a block.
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

bool UI_getValue(DwgData* record)
{
    // A cancelled Match pick brings this prompt back: a new pass, not a new call, so
    // that any number of cancels costs nothing.
    for (;;) {
        record->scaleMode = kModeHeight;

        wchar_t heightText[kNumberBufferSize] = L"";
        if (!numberText(record->height, kUnitsOfDrawing, heightText, std::size(heightText)))
            return false;

        wchar_t keywords[kKeywordBufferSize] = L"";
        loadText(IDS_KWORDS_HEIGHT, keywords, std::size(keywords));
        wchar_t prompt[kPromptBufferSize] = L"";
        formatPrompt(IDS_PROMPT_HEIGHT, heightText, prompt, std::size(prompt));

        qvedInitGet(kPositiveOrEmpty, keywords);
        double value = 0.0;
        switch (qvedGetDist(nullptr, prompt, &value)) {
        case ResultNormal:
            record->height = value;
            return true;
        case ResultNone:
            return true;
        case ResultKeyword:
            break;
        case ResultCancel:
            return false;
        default:
            reportError(L"Unknown error in UI_getValue.");
            return false;
        }

        // The keyword comes back into the list's buffer.
        if (qvedGetInput(keywords, std::size(keywords)) != ResultNormal)
            return false;
        if (isKeyword(keywords, L"Scale")) {
            record->scaleMode = kModeFactor;
            return UI_getScaleValue(record);
        }
        if (isKeyword(keywords, L"Match") || isKeyword(keywords, L"=")) {
            const int matched = UI_getMatchValue(record);
            if (matched == ResultNormal)
                return true;
            if (matched == ResultCancel || matched == ResultNone)
                continue;
            return false;
        }
        if (isKeyword(keywords, L"Paper")) {
            record->scaleMode = kModePaper;
            return UI_getPaperHeightValue(record);
        }
        return false;
    }
}

bool UI_getPaperHeightValue(DwgData* record)
{
    // Without a usable annotation scale no paper height turns into a drawing height.
    double scale = 0.0;
    if (!annotationScale(scale))
        return false;

    wchar_t paperText[kNumberBufferSize] = L"";
    if (!numberText(scale * record->height, kUnitsOfDrawing, paperText, std::size(paperText)))
        return false;
    wchar_t prompt[kPromptBufferSize] = L"";
    formatPrompt(IDS_PROMPT_PAPER_HEIGHT, paperText, prompt, std::size(prompt));

    qvedInitGet(kPositiveOrEmpty, L"");
    double value = 0.0;
    switch (qvedGetDist(nullptr, prompt, &value)) {
    case ResultNormal: {
        const double height = value / scale;
        if (!std::isfinite(height))
            return false;
        record->height = height;
        return true;
    }
    case ResultNone:
        return true;
    case ResultCancel:
        return false;
    default:
        reportError(L"Unknown error in UI_getPaperHeightValue");
        return false;
    }
}

bool UI_getScaleValue(DwgData* record)
{
    // A cancelled Reference option brings this prompt back, as a new pass.
    for (;;) {
        wchar_t keywords[kKeywordBufferSize] = L"";
        loadText(IDS_KWORDS_SCALE, keywords, std::size(keywords));

        wchar_t factorText[kNumberBufferSize] = L"";
        if (!numberText(record->scaleFactor, kUnitsDecimal, factorText, std::size(factorText)))
            return false;
        wchar_t prompt[kPromptBufferSize] = L"";
        formatPrompt(IDS_PROMPT_SCALE_FACTOR, factorText, prompt, std::size(prompt));

        double value = 0.0;
        qvedInitGet(kPositiveOrEmpty, keywords);
        switch (qvedGetDist(nullptr, prompt, &value)) {
        case ResultNormal:
            record->scaleFactor = value;
            return true;
        case ResultNone:
            return true;
        case ResultKeyword:
            break;
        case ResultCancel:
            return false;
        default:
            reportError(L"Unknown error in UI_getScaleValue");
            return false;
        }

        if (qvedGetInput(keywords, std::size(keywords)) != ResultNormal)
            return false;
        if (!isKeyword(keywords, L"Reference"))
            return false;
        const int reference = UI_getReferenceValue(record);
        if (reference == ResultNormal)
            return true;
        if (reference == ResultCancel)
            continue;
        return false;
    }
}

int UI_getReferenceValue(DwgData* record)
{
    double referenceLength = 1.0;
    const int first = askLength(kPositiveOrEmpty, IDS_PROMPT_REFERENCE_LENGTH, referenceLength);
    if (first != ResultNormal && first != ResultNone)
        return first;

    double newLength = 1.0;
    const int second = askLength(kPositive, IDS_PROMPT_NEW_LENGTH, newLength);
    if (second == ResultNormal)
        record->scaleFactor = newLength / referenceLength;
    return second;
}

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
        if (!numberText(height, kUnitsOfDrawing, heightText, std::size(heightText)))
            return 0;
        wchar_t message[kMatchMessageSize] = L"";
        formatPrompt(IDS_MSG_MATCHED_HEIGHT, heightText, message, std::size(message));
        echoMessage(message);
        record->height = height;
        return ResultNormal;
    }
    return ResultError;
}
