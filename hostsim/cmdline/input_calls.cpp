// The armed input calls: qvedInitGet, qvedGetKword, qvedGetInput and qvedGetDist.
#include <cmath>
#include <string>

#include "host/qved.h"
#include "hostsim/cmdline/arming.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/messages.h"
#include "hostsim/cmdline/parse_input.h"
#include "hostsim/cmdline/prompt_context.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/faults/faults.h"

namespace {

using qvsim::Arming;
using qvsim::Input;
using qvsim::KeywordList;

// Answers the cancel of a line read; the end of input counts as one, without the note.
int cancelled(const Input& in)
{
    if (in.kind == Input::Cancel)
        qvsim::transcriptWrite(qvsim::msg::kCancel);
    // Both kinds end the caller's loop; asking again after the end of input would only get the
    // same answer.
    return ResultCancel;
}

// The refusal for a value the flags forbid, or null when the value passes.
const wchar_t* flagRefusal(int flags, double value)
{
    // The wording depends on both flags: -3 is refused with kPositive under kNoNegative alone, but
    // with kPositiveNonzero when kNoZero is set too.
    const bool noZero = flags & qvsim::kNoZero;
    const bool noNegative = flags & qvsim::kNoNegative;
    if (noZero && value == 0.0)
        return noNegative ? qvsim::msg::kPositiveNonzero : qvsim::msg::kNonzero;
    if (noNegative && value < 0.0)
        return noZero ? qvsim::msg::kPositiveNonzero : qvsim::msg::kPositive;
    return nullptr;
}

// A refused line is no outcome of its own, because askSecondPoint keeps asking until it has a
// point or the read is not a line.
enum class SecondPoint { Got, Cancelled };

// Asks for the second point of a distance; "@dx,dy[,dz]" is relative to the first.
SecondPoint askSecondPoint(const QvGePoint3d& first, QvGePoint3d& second)
{
    for (;;) {
        qvsim::notePrompt(qvsim::PromptKind::Point);
        const Input in = qvsim::readInput(qvsim::msg::kSecondPoint);
        if (in.kind != Input::Line) {
            cancelled(in);
            return SecondPoint::Cancelled;
        }
        std::wstring_view text = in.text;
        // The mark is cut off before parsing, so the rest reads as an ordinary point. With first
        // at (10,5), "@3,4" gives (13,9).
        const bool relative = !text.empty() && text.front() == L'@';
        if (relative)
            text.remove_prefix(1);
        QvGePoint3d p;
        if (qvsim::parsePoint(text, p)) {
            second = relative ? first + p.asVector() : p;
            return SecondPoint::Got;
        }
        qvsim::refuseInput(qvsim::msg::kPointRequired);
    }
}

}  // namespace

// Sets the flags and keywords that qvedGetKword and qvedGetDist fetch with takeArming when they
// start.
int qvedInitGet(int flags, const wchar_t* keywords)
{
    qvsim::armNextInput(flags, keywords);
    return ResultNormal;
}

int qvedGetKword(const wchar_t* prompt, wchar_t* result, std::size_t size)
{
    // Taken ahead of the fault and argument checks, so a call that returns ResultError has fetched
    // the arming as well.
    const Arming arm = qvsim::takeArming();
    if (qvsim::faultHit(qvsim::Fault::GetKword))
        return ResultError;
    if (!result || size == 0 || arm.keywords.empty())
        return ResultError;
    // Each refusal asks again. When refusals stop the input, the next readInput answers End, and
    // the loop finishes as a cancel.
    for (;;) {
        qvsim::notePrompt(qvsim::PromptKind::Keyword);
        const Input in = qvsim::readInput(prompt ? prompt : L"");
        if (in.kind != Input::Line)
            return cancelled(in);
        if (in.text.empty()) {
            if (arm.flags & qvsim::kNoEmpty) {
                qvsim::refuseInput(qvsim::msg::kKeywordRequired);
                continue;
            }
            // Enter gives an empty string; the size check above guarantees room for the
            // terminator.
            result[0] = L'\0';
            return ResultNone;
        }
        const KeywordList::Match m = arm.keywords.match(in.text);
        if (m.kind == KeywordList::Match::Matched) {
            // Kept as the global name, whatever spelling or abbreviation was typed, so that
            // qvedGetInput can return it later.
            qvsim::setLastKeyword(m.global);
            qvsim::copyToBuffer(m.global, result, size);
            return ResultNormal;
        }
        qvsim::refuseInput(m.kind == KeywordList::Match::Ambiguous ? qvsim::msg::kAmbiguousKeyword
                                                                       : qvsim::msg::kInvalidKeyword);
    }
}

// Prompts for nothing: it returns the keyword last stored by qvedGetKword or qvedGetDist. After
// ResultKeyword from qvedGetDist this is how the caller learns which one was typed.
int qvedGetInput(wchar_t* result, std::size_t size)
{
    if (qvsim::faultHit(qvsim::Fault::GetInput))
        return ResultError;
    if (!qvsim::haveLastKeyword())
        return ResultError;
    return qvsim::copyToBuffer(qvsim::lastKeyword(), result, size) ? ResultNormal : ResultError;
}

// Tries each line as a distance, then as a point, then as a keyword. *result is written only when
// ResultNormal is returned, so after Enter, a cancel or a keyword it keeps the caller's value.
int qvedGetDist(const QvGePoint3d* base, const wchar_t* prompt, double* result)
{
    const Arming arm = qvsim::takeArming();
    if (qvsim::faultHit(qvsim::Fault::GetDist))
        return ResultError;
    if (!result)
        return ResultError;
    for (;;) {
        qvsim::notePrompt(qvsim::PromptKind::Value);
        const Input in = qvsim::readInput(prompt ? prompt : L"");
        if (in.kind != Input::Line)
            return cancelled(in);
        if (in.text.empty()) {
            if (arm.flags & qvsim::kNoEmpty) {
                qvsim::refuseInput(qvsim::msg::kValueRequired);
                continue;
            }
            return ResultNone;
        }
        double value = 0.0;
        bool haveValue = qvsim::parseDistance(in.text, value);
        QvGePoint3d first;
        if (!haveValue && qvsim::parsePoint(in.text, first)) {
            QvGePoint3d second;
            // With a base the typed point is the far end: base (0,0,0) and a point (3,4,0) give 5.
            // Without one it is the near end, and a second prompt asks for the other.
            if (base) {
                second = first;
                first = *base;
            } else if (askSecondPoint(first, second) == SecondPoint::Cancelled) {
                // Cancelling the second prompt cancels the whole call; askSecondPoint has already
                // written any cancel message.
                return ResultCancel;
            }
            value = first.distanceTo(second);
            // Very large coordinates can overflow to infinity. The text is then not taken as a
            // value and goes on to the keyword match.
            haveValue = std::isfinite(value);
        }
        if (haveValue) {
            // Measured distances obey the flags too: picking the same point twice gives 0, which
            // kNoZero refuses.
            if (const wchar_t* refusal = flagRefusal(arm.flags, value)) {
                qvsim::refuseInput(refusal);
                continue;
            }
            *result = value;
            return ResultNormal;
        }
        // Reached only by text that gave no usable value, so a keyword that also reads as a number
        // cannot be chosen here.
        const KeywordList::Match m = arm.keywords.match(in.text);
        if (m.kind == KeywordList::Match::Matched) {
            qvsim::setLastKeyword(m.global);
            return ResultKeyword;
        }
        if (m.kind == KeywordList::Match::Ambiguous)
            qvsim::refuseInput(qvsim::msg::kAmbiguousKeyword);
        else
            qvsim::refuseInput(arm.keywords.empty() ? qvsim::msg::kDistance : qvsim::msg::kDistanceOrKeyword);
    }
}
