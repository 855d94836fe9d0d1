// The module's failure texts by kind of failed call, from its failure handling: which
// toolkit or command step calls the host there, and what that step reports.
#include "expected_messages.h"

#include <map>

namespace faults_test {

namespace {

using qvsim::Fault;

// Shared by the kinds that make a text's box, its point or its height unavailable.
const wchar_t* const kNoJustPoint = L"Could not get justification point";
const wchar_t* const kNoAlignFitPoint = L"Unable to generate align/fit point.";

// The module's message when the object picked for Match is no text object: it follows
// any failure of the kind test (an open for read, the RTEXT test's name or list).
const wchar_t* const kNotTextMessage = L"The selected object is not a text object.";
// The host's note when a prompt finds the script used up: a failure that makes the
// module ask again (a pick, a selection) meets it.
const wchar_t* const kScriptEnded =
    L"** The script ended while a prompt was waiting; the prompt is answered as a cancel. **";

const std::map<Fault, std::set<std::wstring>>& table()
{
    static const std::map<Fault, std::set<std::wstring>> t = {
        {Fault::OpenForRead,
         {L"get justification failed", kNoJustPoint, L"Unable to get current text height",
          L"Could not open mtext object for read", L"Could not open RText object for read",
          L"qvtkGetJustPoint: Could not get existing justification.", L"Cannot determine height"}},
        {Fault::OpenForWrite, {kNoJustPoint}},
        {Fault::Close, {}},
        {Fault::TransformBy,
         {L"scaleObject: Could not apply transform", L"moveObject: Could not apply transform", kNoJustPoint}},
        {Fault::Explode, {kNoJustPoint}},
        {Fault::AttributeIterator, {}},
        {Fault::TextBox, {kNoJustPoint, kNoAlignFitPoint}},
        {Fault::Trans, {kNoJustPoint, kNoAlignFitPoint}},
        {Fault::EntGet,
         {kNoJustPoint, kNoAlignFitPoint, L"get justification failed", L"Cannot determine height",
          L"Unable to get current text height", L"qvtkGetJustPoint: Could not get existing justification."}},
        {Fault::GetXelName,
         {kNoJustPoint, kNoAlignFitPoint, L"get justification failed", L"Cannot determine height",
          L"Unable to get current text height", L"qvtkGetJustPoint: Could not get existing justification."}},
        {Fault::GetObjectId, {}},
        {Fault::BuildList, {L"Could not build the selection filter"}},
        {Fault::NewRb, {kNoJustPoint, kNoAlignFitPoint}},  // the nodes of a coordinate translation
        {Fault::SSGet, {}},
        {Fault::SSAdd, {L"Could not create an new selection set", L"failed to add attribute ename to ss"}},
        {Fault::SSName, {}},
        {Fault::SSLength, {}},
        {Fault::GetVar, {}},
        {Fault::SetVar, {}},
        {Fault::RToS, {}},
        {Fault::GetKword, {}},
        {Fault::GetDist,
         {L"Unknown error in UI_getValue.", L"Unknown error in UI_getPaperHeightValue",
          L"Unknown error in UI_getScaleValue"}},
        {Fault::GetInput, {}},
        {Fault::NEntSelP, {}},
    };
    return t;
}

bool explainedByKind(const std::wstring& line, Fault kind)
{
    if (line == kScriptEnded)
        return true;
    if (line == kNotTextMessage)
        return kind == Fault::OpenForRead || kind == Fault::GetXelName || kind == Fault::EntGet;
    return false;
}

}  // namespace

const std::set<std::wstring>& errorsFor(Fault kind)
{
    static const std::set<std::wstring> empty;
    auto it = table().find(kind);
    return it == table().end() ? empty : it->second;
}

bool isSummaryLine(const std::wstring& line)
{
    for (const wchar_t* end : {L" text object(s) scaled.", L" annotative object(s) not scaled: ",
                               L" non-annotative object(s) not scaled: "})
        if (line.find(end) != std::wstring::npos)
            return true;
    return false;
}

std::vector<std::wstring> unexplainedLines(const std::vector<std::wstring>& faulted,
                                           const std::vector<std::wstring>& clean, Fault kind,
                                           const std::set<std::wstring>& summaries)
{
    std::set<std::wstring> known;
    for (const std::wstring& line : clean) {
        if (isSummaryLine(line))
            continue;
        known.insert(line);
        // A prompt asked again may find no answer left: the prompt alone.
        const auto colon = line.find(L": ");
        if (colon != std::wstring::npos)
            known.insert(line.substr(0, colon + 1));
    }
    std::vector<std::wstring> unexplained;
    const std::wstring prefix = kErrorPrefix;
    for (const std::wstring& line : faulted) {
        if (line.rfind(prefix, 0) == 0) {
            if (!errorsFor(kind).count(line.substr(prefix.size())))
                unexplained.push_back(line);
        } else if (isSummaryLine(line)) {
            if (!summaries.count(line))
                unexplained.push_back(line);
        } else if (!known.count(line) && !explainedByKind(line, kind)) {
            unexplained.push_back(line);
        }
    }
    return unexplained;
}

}  // namespace faults_test
