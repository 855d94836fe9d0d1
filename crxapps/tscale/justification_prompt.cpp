// The justification option prompt both text commands open with, its keywords and the
// echo rule their informational lines follow.
#include <cwchar>
#include <iterator>

#include "crxapps/tklib/utility.h"
#include "crxapps/tscale/commands.h"
#include "crxapps/tscale/dwg_data.h"
#include "crxapps/tscale/prompt_text.h"
#include "crxapps/tscale/res/resource.h"
#include "crxapps/tscale/system_vars.h"
#include "host/qved.h"
#include "platform/win32/wformat.h"

namespace {

struct JustificationName {
    const wchar_t* keyword;  // as the host's keyword prompt answers it
    int horzMode;
    int vertMode;
    unsigned displayId;      // the resource string that names it in a prompt
};

const JustificationName kExisting = {L"Existing", -1, -1, IDS_JUST_EXISTING};

// In the order the parser compares them.
const JustificationName kJustifications[] = {
    {L"Left", 0, 0, IDS_JUST_LEFT},
    {L"Align", 3, 0, IDS_JUST_ALIGN},
    {L"Fit", 5, 0, IDS_JUST_FIT},
    {L"Center", 1, 0, IDS_JUST_CENTER},
    {L"Middle", 4, 0, IDS_JUST_MIDDLE},
    {L"Right", 2, 0, IDS_JUST_RIGHT},
    {L"TL", 0, 3, IDS_JUST_TL},
    {L"TC", 1, 3, IDS_JUST_TC},
    {L"TR", 2, 3, IDS_JUST_TR},
    {L"ML", 0, 2, IDS_JUST_ML},
    {L"MC", 1, 2, IDS_JUST_MC},
    {L"MR", 2, 2, IDS_JUST_MR},
    {L"BL", 0, 1, IDS_JUST_BL},
    {L"BC", 1, 1, IDS_JUST_BC},
    {L"BR", 2, 1, IDS_JUST_BR},
};

// Sizes in wide characters, terminator included.
constexpr std::size_t kKeywordBufferSize = 1024;
constexpr std::size_t kPromptBufferSize = 1024;
constexpr std::size_t kAnswerBufferSize = 512;
constexpr std::size_t kDisplayTextSize = 256;

constexpr int kProgramCallBit = 0x20;

const JustificationName* findPair(int horzMode, int vertMode)
{
    if (horzMode == kExisting.horzMode && vertMode == kExisting.vertMode)
        return &kExisting;
    for (const JustificationName& j : kJustifications)
        if (j.horzMode == horzMode && j.vertMode == vertMode)
            return &j;
    return nullptr;
}

bool dynamicInputOn()
{
    short mode = 0;
    return readShortStorageVar(L"DYNMODE", mode) && mode > 0;
}

// What each command offers as its default before the user is asked.
void normalise(DwgData* record, bool forScale)
{
    if (forScale) {
        // Aligned and fit have no single point to scale about.
        if (record->vertMode == 0 && (record->horzMode == 3 || record->horzMode == 5)) {
            record->horzMode = -1;
            record->vertMode = -1;
        }
    } else if (record->horzMode == -1 || record->vertMode == -1) {
        record->horzMode = 0;
        record->vertMode = 0;
    }
}

}  // namespace

void echoMessage(const wchar_t* text)
{
    int echo = 0;
    if (readIntegerVar(L"CMDECHO", echo) && echo == 1) {
        qvutPrintf(L"%s", text);
        return;
    }
    int active = -1;
    if (!readIntegerVar(L"CMDACTIVE", active))
        active = -1;
    if ((active & kProgramCallBit) == 0)
        qvutPrintf(L"%s", text);  // never as a format: the text may hold a '%'
}

bool justificationKeywordId(int horzMode, int vertMode, wchar_t* text, std::size_t size)
{
    const JustificationName* j = findPair(horzMode, vertMode);
    if (!j) {
        reportError(L"Invalid justification codes");
        return false;
    }
    loadText(j->displayId, text, size);
    return true;
}

bool parseJustification(const wchar_t* text, int& horzMode, int& vertMode)
{
    if (text)
        for (const JustificationName& j : kJustifications)
            if (std::wcscmp(text, j.keyword) == 0) {
                horzMode = j.horzMode;
                vertMode = j.vertMode;
                return true;
            }
    reportError(L"Invalid justification");
    return false;
}

bool promptJustification(DwgData* record, bool forScale)
{
    const bool dynamic = dynamicInputOn();
    normalise(record, forScale);

    wchar_t display[kDisplayTextSize] = L"";
    justificationKeywordId(record->horzMode, record->vertMode, display, std::size(display));

    wchar_t keywords[kKeywordBufferSize] = L"";
    loadText(forScale ? IDS_SCALE_JUST_KWORDS : IDS_JUST_KWORDS, keywords, std::size(keywords));

    wchar_t leadIn[kPromptBufferSize] = L"";
    wchar_t promptText[kPromptBufferSize] = L"";
    loadText(forScale ? IDS_SCALE_JUST_LEADIN : IDS_JUST_LEADIN, leadIn, std::size(leadIn));
    loadText(forScale ? IDS_SCALE_JUST_PROMPT : IDS_JUST_PROMPT, promptText, std::size(promptText));

    wchar_t prompt[kPromptBufferSize] = L"";
    if (dynamic) {
        // With dynamic input the lead-in belongs to the prompt itself.
        wchar_t format[kPromptBufferSize] = L"";
        qvwin::formatBounded(format, std::size(format), L"%s%s", leadIn, promptText);
        qvwin::formatBounded(prompt, std::size(prompt), format, display);
    } else {
        qvwin::formatBounded(prompt, std::size(prompt), promptText, display);
        echoMessage(leadIn);
    }

    qvedInitGet(0, keywords);
    wchar_t answer[kAnswerBufferSize] = L"";
    switch (qvedGetKword(prompt, answer, std::size(answer))) {
    case ResultNormal:
        if (std::wcscmp(answer, kExisting.keyword) == 0) {
            record->horzMode = kExisting.horzMode;
            record->vertMode = kExisting.vertMode;
            return true;
        }
        return parseJustification(answer, record->horzMode, record->vertMode);
    case ResultNone:
        return true;  // the default shown, already in the record
    default:
        return false;
    }
}
