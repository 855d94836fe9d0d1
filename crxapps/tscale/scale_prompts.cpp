// SCALETEXT's size prompts: a new height, a paper height, or a scale factor typed or
// formed from two reference lengths. The Match option is in match_prompt.cpp.
#include <cmath>
#include <cwchar>
#include <iterator>

#include "crxapps/tklib/utility.h"
#include "crxapps/tscale/commands.h"
#include "crxapps/tscale/dwg_data.h"
#include "crxapps/tscale/prompt_text.h"
#include "crxapps/tscale/res/resource.h"
#include "crxapps/tscale/system_vars.h"
#include "host/qved.h"

namespace {

// Sizes in wide characters, terminator included.
constexpr std::size_t kKeywordBufferSize = 256;
constexpr std::size_t kPromptBufferSize = 512;
constexpr std::size_t kNumberBufferSize = 128;

// qvedInitGet flags: zero and negative values refused; 7 refuses empty input as well.
constexpr int kPositiveOrEmpty = 6;
constexpr int kPositive = 7;

constexpr int kUnitsOfDrawing = -1;
constexpr int kUnitsDecimal = 2;
constexpr int kPrecisionOfDrawing = -1;

// The keywords are compared whole and in their case, as the host answers them.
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

}  // namespace

bool UI_getValue(DwgData* record)
{
    // A cancelled Match pick brings this prompt back: a new pass, not a new call, so
    // that any number of cancels costs nothing.
    for (;;) {
        record->scaleMode = kScaleToHeight;

        wchar_t heightText[kNumberBufferSize] = L"";
        if (!numberText(record->height, kUnitsOfDrawing, kPrecisionOfDrawing, heightText,
                        std::size(heightText)))
            return false;

        wchar_t keywords[kKeywordBufferSize] = L"";
        loadText(IDS_KWORDS_HEIGHT, keywords, std::size(keywords));
        wchar_t prompt[kPromptBufferSize] = L"";
        formatResource(IDS_PROMPT_HEIGHT, heightText, prompt, std::size(prompt));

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
            record->scaleMode = kScaleByFactor;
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
            record->scaleMode = kScaleToPaperHeight;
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
    const double paperHeight = scale * record->height;
    if (!numberText(paperHeight, kUnitsOfDrawing, kPrecisionOfDrawing, paperText, std::size(paperText)))
        return false;
    wchar_t prompt[kPromptBufferSize] = L"";
    formatResource(IDS_PROMPT_PAPER_HEIGHT, paperText, prompt, std::size(prompt));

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
        if (!numberText(record->scaleFactor, kUnitsDecimal, kPrecisionOfDrawing, factorText,
                        std::size(factorText)))
            return false;
        wchar_t prompt[kPromptBufferSize] = L"";
        formatResource(IDS_PROMPT_SCALE_FACTOR, factorText, prompt, std::size(prompt));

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
