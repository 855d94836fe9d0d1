// qvedSSGet: the interactive selection prompt and the programmatic modes.
//
// Interactive input, one per line, until an empty line:
//   x,y                   the topmost object under the point (nothing there: "0 found")
//   ALL                   every object of model space
//   L / LAST              the last object drawn;  P / PREVIOUS  the previous selection
//   W / WINDOW [p1 p2]    inside the window; C / CROSSING [p1 p2] touched by it; without
//                         the corners on the line they are asked for
//   H / HANDLE [h ...]    by handle; without handles on the line they are asked for
//   R / REMOVE, A / ADD   switch between removing and adding
// Each input prints "N found" (", T total" once the set held members before) and how
// many were on a locked layer (mode ":L") or filtered out. Mode strings: null or ""
// (the prompt), with flags ":L" (reject locked layers) and ":S" (end after the first
// input that selects something; other ":" flags are accepted and ignored); "X", "L",
// "P" (no prompt), "W" and "C" with pt1/pt2 (UCS points of three doubles); a leading
// "_" is allowed.
#include <cwctype>
#include <string>
#include <vector>

#include "host/qved.h"
#include "hostsim/cmdline/arming.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/messages.h"
#include "hostsim/cmdline/parse_input.h"
#include "hostsim/cmdline/prompt_context.h"
#include "hostsim/cmdline/selection_filter.h"
#include "hostsim/cmdline/selection_modes.h"
#include "hostsim/cmdline/selection_sets.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/docs/documents.h"
#include "hostsim/db/database.h"
#include "hostsim/db/near_globals.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/query.h"
#include "hostsim/db/records.h"
#include "hostsim/faults/faults.h"
#include "hostsim/progress/interrupt.h"
#include "hostsim/progress/progress.h"
#include "hostsim/base/text.h"

namespace qvsim {

namespace {

enum class Mode { Prompt, All, Last, Previous, Window, Crossing };

struct Options {
    Mode mode = Mode::Prompt;
    bool rejectLocked = false;
    bool single = false;
};

bool parseMode(const wchar_t* text, Options& o)
{
    std::wstring s = text ? upper(text) : std::wstring();
    if (!s.empty() && s.front() == L'_')
        s.erase(0, 1);
    const auto colon = s.find(L':');
    const std::wstring word = s.substr(0, colon);
    if (word.empty())
        o.mode = Mode::Prompt;
    else if (word == L"X")
        o.mode = Mode::All;
    else if (word == L"L")
        o.mode = Mode::Last;
    else if (word == L"P")
        o.mode = Mode::Previous;
    else if (word == L"W")
        o.mode = Mode::Window;
    else if (word == L"C")
        o.mode = Mode::Crossing;
    else
        return false;
    for (std::size_t i = colon; i != std::wstring::npos && i < s.size();) {
        const auto next = s.find(L':', i + 1);
        const std::wstring flag = s.substr(i + 1, next == std::wstring::npos ? std::wstring::npos : next - i - 1);
        if (flag == L"L")
            o.rejectLocked = true;
        else if (flag == L"S")
            o.single = true;
        i = next;
    }
    return true;
}

struct Tally {
    int found = 0;
    int added = 0;
    int duplicate = 0;
    int locked = 0;
    int filtered = 0;
    int removed = 0;
};

struct Selection {
    const Options& options;
    const SelectionFilter& filter;
    EntitySet members;
    bool removing = false;

    Tally offer(const std::vector<QvDbObjectId>& ids)
    {
        Tally t;
        begin(ids.size());
        std::size_t done = 0;
        for (QvDbObjectId id : ids) {
            progressAt(++done);
            if ((done & 0xFF) == 0 && interruptRequested())
                break;  // the prompt cancels: see promptLoop
            if (id.isNull())
                continue;
            ++t.found;
            // Each object is looked up once; the tests below read its record.
            if (const QvDbImpObject* r = resolveObjectId(id); r && r->id.db)
                take(*r->id.db, *r, id, t);
        }
        progressEnd();
        return t;
    }

    // Every entity of model space that is not erased, in drawing order: what
    // modelSpaceEntities lists, offered in the same walk that lists it.
    Tally offerModelSpace(const Database& db)
    {
        Tally t;
        begin(db.modelSpace().size());
        // The names to come are the drawing's: the set's table spans them at once.
        if (!removing) {
            EntityName first;
            entityNameOf(objectIdAt(db, 0), first);
            expectRecordsOf(members, db, {first[0], first[1]}, members.size() + db.modelSpace().size());
        }
        // Nothing the walk does changes the drawing: its model space is read from where it
        // lies, not again through the drawing for every record.
        const std::uint32_t* all = db.modelSpace().data();
        const std::size_t count = db.modelSpace().size();
        for (std::size_t done = 1; done <= count; ++done) {
            const std::uint32_t index = all[done - 1];
            progressAt(done);
            if ((done & 0xFF) == 0 && interruptRequested())
                break;  // the prompt cancels: see promptLoop
#if defined(__GNUC__) && !defined(QVHX_NO_PREFETCH)
            // In a large drawing each record is a wait for memory: ask a few ahead.
            if (done + kAhead <= count)
                prefetchState(db.object(all[done + kAhead - 1]));
#endif
            // A record of the drawing's table is named by its place there and belongs
            // to it: its id and drawing are not read from its identity, a cache line
            // further on that the walk would otherwise wait for.
            if (const QvDbImpObject* r = db.object(index); r && !r->erased) {
                ++t.found;
                take(db, *r, objectIdAt(db, index), t);
            }
        }
        progressEnd();
        return t;
    }

    static constexpr std::size_t kAhead = 8;

    // What the walk reads of a record: its kind and flags, and its layer for ":L".
    static void prefetchState([[maybe_unused]] const QvDbImpObject* r)
    {
#if defined(__GNUC__) && !defined(QVHX_NO_PREFETCH)
        if (!r)
            return;
        __builtin_prefetch(&r->kind);
        __builtin_prefetch(&r->layer);  // the same line but when the record starts late in one
#endif
    }

    void begin(std::size_t count)
    {
        lastLayer = {};
        if (!removing)
            members.reserve(members.size() + count);
        progressBegin(L"Selecting objects", count);
    }

    // `db` is the record's own drawing, passed in so that its identity is not read.
    void take(const Database& db, const QvDbImpObject& r, QvDbObjectId id, Tally& t)
    {
        EntityName name;
        entityNameOf(id, name);
        const EntityKey key{name[0], name[1]};
        if (removing) {
            t.removed += members.remove(key) ? 1 : 0;
        } else if (options.rejectLocked && onLockedLayer(db, r)) {
            ++t.locked;
        } else if (!filter.admits(r)) {
            ++t.filtered;
        } else if (members.add(key)) {
            ++t.added;
        } else {
            ++t.duplicate;
        }
    }

    // The records of a walk mostly share the layer of the one before: the answer is kept
    // for the name that record holds (the table's own spelling, found by its address)
    // until a record holds another. Nothing a walk does changes a layer.
    struct LayerLock {
        const Database* db = nullptr;
        NameRef name = nullptr;
        bool locked = false;
    };
    LayerLock lastLayer;

    bool onLockedLayer(const Database& db, const QvDbImpObject& r)
    {
        if (lastLayer.db != &db || lastLayer.name != r.layer) {
            const Layer* layer = db.layerOf(r.layer);
            lastLayer = {&db, r.layer, layer && layer->locked};
        }
        return lastLayer.locked;
    }

    void report(const Tally& t, std::size_t before) const
    {
        std::wstring line = L"\n" + std::to_wstring(t.found) + L" found";
        if (t.duplicate > 0)
            line += L" (" + std::to_wstring(t.duplicate) + L" duplicate)";
        if (t.removed > 0)
            line += L", " + std::to_wstring(t.removed) + L" removed";
        if (before > 0 || t.removed > 0)
            line += L", " + std::to_wstring(members.size()) + L" total";
        if (t.locked > 0)
            line += L"\n" + std::to_wstring(t.locked) + (t.locked == 1 ? L" was" : L" were") + L" on a locked layer.";
        if (t.filtered > 0)
            line += L"\n" + std::to_wstring(t.filtered) + (t.filtered == 1 ? L" was" : L" were") + L" filtered out.";
        transcriptWrite(line);
    }
};

std::vector<std::wstring> words(std::wstring_view s)
{
    std::vector<std::wstring> out;
    std::wstring w;
    for (wchar_t c : s) {
        if (c == L' ' || c == L'\t') {
            if (!w.empty())
                out.push_back(std::move(w));
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        out.push_back(std::move(w));
    return out;
}

std::vector<QvDbObjectId> livePrevious()
{
    std::vector<QvDbObjectId> ids;
    for (const EntityKey& k : previousSelection().members()) {
        const EntityName name = {k.a, k.b};
        QvDbObjectId id;
        if (qvdbGetObjectId(id, name) == Qvhx::eOk && id.isValid())
            ids.push_back(id);
    }
    return ids;
}

std::vector<QvDbObjectId> byHandles(const Database& db, const std::vector<std::wstring>& handles)
{
    std::vector<QvDbObjectId> ids;
    for (const std::wstring& h : handles) {
        const QvDbObjectId id = findEntityByHandle(db, h);
        const QvDbImpObject* r = resolveObjectId(id);
        if (!r || r->owner != OwnerKind::ModelSpace)
            transcriptWrite(L"\nNo object with handle " + h + L" in the drawing.");
        else
            ids.push_back(id);
    }
    return ids;
}

// One object, or none for a null id (a point on nothing, a drawing without objects).
std::vector<QvDbObjectId> objectOrNone(QvDbObjectId id)
{
    if (id.isNull())
        return {};
    return {id};
}

enum class Asked { Got, Cancelled };

Asked askPoint(const wchar_t* prompt, Point2& p)
{
    for (;;) {
        notePrompt(PromptKind::Point);
        const Input in = readInput(prompt);
        if (in.kind != Input::Line) {
            if (in.kind == Input::Cancel)
                transcriptWrite(msg::kCancel);
            return Asked::Cancelled;
        }
        QvGePoint3d q;
        if (parsePoint(in.text, q)) {
            p = {q.x, q.y};
            return Asked::Got;
        }
        refuseInput(L"\nRequires a point: x,y or x,y,z.");
    }
}

const wchar_t kSelectionHelp[] =
    L"\nExpects a point or ALL/Last/Previous/Window/Crossing/Handle/Add/Remove.";

// Runs the prompt until an empty line. False when cancelled.
bool promptLoop(const Database& db, Selection& sel)
{
    for (;;) {
        notePrompt(PromptKind::Select, &sel.members);
        const Input in = readInput(sel.removing ? L"\nRemove objects: " : msg::kSelectObjects);
        if (in.kind != Input::Line) {
            if (in.kind == Input::Cancel)
                transcriptWrite(msg::kCancel);
            return false;
        }
        if (in.text.empty())
            return true;
        std::vector<QvDbObjectId> ids;
        bool wholeModelSpace = false;
        QvGePoint3d point;
        const std::vector<std::wstring> w = words(in.text);
        const std::wstring word = upper(w.front());
        if (parsePoint(in.text, point)) {
            ids = objectOrNone(topmostAt(db, {point.x, point.y}, pickAperture()));
        } else if (word == L"ALL" && w.size() == 1) {
            wholeModelSpace = true;
        } else if ((word == L"L" || word == L"LAST") && w.size() == 1) {
            ids = objectOrNone(lastEntity(db));
        } else if ((word == L"P" || word == L"PREVIOUS") && w.size() == 1) {
            ids = livePrevious();
        } else if (word == L"W" || word == L"WINDOW" || word == L"C" || word == L"CROSSING") {
            Point2 a, b;
            QvGePoint3d pa, pb;
            if (w.size() == 3 && parsePoint(w[1], pa) && parsePoint(w[2], pb)) {
                a = {pa.x, pa.y};
                b = {pb.x, pb.y};
            } else if (w.size() == 1) {
                if (askPoint(L"\nSpecify first corner: ", a) == Asked::Cancelled ||
                    askPoint(L"\nSpecify opposite corner: ", b) == Asked::Cancelled)
                    return false;
            } else {
                refuseInput(L"\n*Invalid selection*\nA window needs two corners: W x1,y1 x2,y2.");
                continue;
            }
            ids = inWindow(db, a, b, word[0] == L'C');
        } else if (word == L"H" || word == L"HANDLE") {
            std::vector<std::wstring> handles(w.begin() + 1, w.end());
            if (handles.empty()) {
                const Input h = readInput(L"\nEnter handles: ");
                if (h.kind != Input::Line) {
                    if (h.kind == Input::Cancel)
                        transcriptWrite(msg::kCancel);
                    return false;
                }
                handles = words(h.text);
            }
            ids = byHandles(db, handles);
        } else if ((word == L"R" || word == L"REMOVE") && w.size() == 1) {
            sel.removing = true;
            continue;
        } else if ((word == L"A" || word == L"ADD") && w.size() == 1) {
            sel.removing = false;
            continue;
        } else {
            refuseInput(std::wstring(L"\n*Invalid selection*") + kSelectionHelp);
            continue;
        }
        const std::size_t before = sel.members.size();
        const Tally t = wholeModelSpace ? sel.offerModelSpace(db) : sel.offer(ids);
        if (takeInterrupt()) {  // Ctrl-C during a long selection: the whole prompt cancels
            transcriptWrite(msg::kCancel);
            return false;
        }
        sel.report(t, before);
        if (sel.options.single && t.added > 0)
            return true;
    }
}

}  // namespace

}  // namespace qvsim

int qvedSSGet(const wchar_t* mode, const void* pt1, const void* pt2, const resbuf* filterList, SelectionSet ss)
{
    using namespace qvsim;
    takeArming();  // a selection reads no keywords; the arming is spent all the same
    if (faultHit(Fault::SSGet))
        return ResultError;
    const HostInternalCalls internalCalls;
    Options options;
    SelectionFilter filter;
    const Database* db = currentDatabase();
    if (!ss || !db || !parseMode(mode, options))
        return ResultError;
    if (!filter.compile(filterList)) {
        transcriptWrite(L"\nThe selection filter list is malformed.");
        return ResultError;
    }
    Selection sel{options, filter, {}, false, {}};
    switch (options.mode) {
    case Mode::Prompt:
        if (!promptLoop(*db, sel))
            return ResultCancel;
        break;
    case Mode::All: sel.offerModelSpace(*db); break;
    case Mode::Last: sel.offer({lastEntity(*db)}); break;
    case Mode::Previous: sel.offer(livePrevious()); break;
    case Mode::Window:
    case Mode::Crossing: {
        if (!pt1 || !pt2)
            return ResultError;
        const double* a = static_cast<const double*>(pt1);
        const double* b = static_cast<const double*>(pt2);
        sel.offer(inWindow(*db, {a[0], a[1]}, {b[0], b[1]}, options.mode == Mode::Crossing));
        break;
    }
    }
    if (sel.members.size() == 0)
        return ResultError;
    completeSelection(std::move(sel.members), ss);
    return ResultNormal;
}
