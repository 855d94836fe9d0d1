// Command journals: recording what a command changed, keeping the history within its
// memory bound, and swapping a journal's values back for undo and redo.
#include "hostsim/db/undo.h"

#include <cstring>
#include <typeinfo>
#include <utility>

#include "hostsim/db/database.h"
#include "hostsim/db/journal_entry.h"
#include "hostsim/db/undo_journal.h"

namespace qvsim {

namespace {

std::size_t& limitBytes()
{
    static std::size_t limit = std::size_t{256} << 20;
    return limit;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameLayers(const std::vector<Layer>& a, const std::vector<Layer>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].locked != b[i].locked || a[i].extra != b[i].extra)
            return false;
    return true;
}

bool sameStyles(const std::vector<TextStyle>& a, const std::vector<TextStyle>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].font != b[i].font || !sameBits(a[i].widthFactor, b[i].widthFactor) ||
            !sameBits(a[i].oblique, b[i].oblique) || a[i].extra != b[i].extra)
            return false;
    return true;
}

bool sameBlocks(const std::vector<BlockDefinition>& a, const std::vector<BlockDefinition>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || std::memcmp(&a[i].base, &b[i].base, sizeof a[i].base) != 0 ||
            a[i].entities != b[i].entities || a[i].extra != b[i].extra)
            return false;
    return true;
}

bool sameUcs(const Ucs& a, const Ucs& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameScale(const AnnotationScale& a, const AnnotationScale& b)
{
    return a.name == b.name && sameBits(a.paper, b.paper) && sameBits(a.drawing, b.drawing);
}

// Keeps of the state at the command's start only what the command changed.
void keepChangedWideState(DrawingWideState& w, const Database& db)
{
    if (w.layers && sameLayers(*w.layers, db.layers()))
        w.layers.reset();
    if (w.styles && sameStyles(*w.styles, db.styles()))
        w.styles.reset();
    if (w.blocks && sameBlocks(*w.blocks, db.blocks()))
        w.blocks.reset();
    if (w.ucs && sameUcs(*w.ucs, db.ucs()))
        w.ucs.reset();
    if (w.annotationScale && sameScale(*w.annotationScale, db.annotationScale()))
        w.annotationScale.reset();
    if (w.sysvars && *w.sysvars == db.sysvars)
        w.sysvars.reset();
    if (w.extra && *w.extra == db.extra)
        w.extra.reset();
}

void swapWideState(DrawingWideState& w, Database& db)
{
    if (w.layers)
        std::swap(*w.layers, db.layers());
    if (w.styles)
        std::swap(*w.styles, db.styles());
    if (w.blocks)
        std::swap(*w.blocks, db.blocks());
    if (w.ucs) {
        const Ucs now = db.ucs();
        db.setUcs(*w.ucs);
        w.ucs = now;
    }
    if (w.annotationScale)
        std::swap(*w.annotationScale, db.annotationScale());
    if (w.sysvars)
        std::swap(*w.sysvars, db.sysvars);
    if (w.extra)
        std::swap(*w.extra, db.extra);
}

// Claims the one place for contents left out for the copy held apart; false when another
// journal has it.
bool leaveContentsOut(UndoJournal& j, const MTextRecord& record)
{
    const ParagraphContents* none = nullptr;
    if (!g_contentsLeftOut.contents.compare_exchange_strong(none, &record.contents, std::memory_order_relaxed))
        return false;
    g_contentsLeftOut.journal.store(&j, std::memory_order_relaxed);
    return true;
}

// The copy held apart is done with, or has taken the contents: their assignments need no
// announcing. Nothing else to let go of for a text's characters.
void stopLeavingContentsOut(const UndoJournal& j)
{
    if (g_contentsLeftOut.journal.load(std::memory_order_relaxed) != &j)
        return;
    g_contentsLeftOut.journal.store(nullptr, std::memory_order_relaxed);
    g_contentsLeftOut.contents.store(nullptr, std::memory_order_relaxed);
}

// Compacts the copy held apart into the fields that differ. Inline: the open for write of
// each text or paragraph a command changes compacts the one before it.
[[gnu::always_inline]] inline void settleLatest(UndoJournal& j, Database& db)
{
    const std::uint32_t index = j.latest.index;
    if (j.waiting == index)
        j.waiting = UndoJournal::kNoneWaiting;
    const QvDbImpObject& earlier = *j.latest.copy;
    // The characters the copy left out, whose change nothing announced: the same.
    const bool allCopied = j.latest.charactersCopied;
    if (QvDbImpObject* now = db.object(index)) {
        // The kinds a command changes by the thousand are compared here, with no call.
        if (earlier.kind != now->kind) {
        } else if (now->kind == EntityKind::MText) {
            if (allCopied)
                journal::mtextEntry<true>(j, index, asMTextRecord(earlier), asMTextRecord(*now));
            else
                journal::mtextEntry<false>(j, index, asMTextRecord(earlier), asMTextRecord(*now));
        } else if (!allCopied) {
            journal::textEntry<false>(j, index, asTextRecord(earlier), asTextRecord(*now));
        } else {
            journalDifferences(j, index, earlier, *now);
        }
        now->id.journaledIn = 0;  // a later change in the same command is recorded again
    }
    if (!allCopied)
        stopLeavingContentsOut(j);
    j.latest.held = false;  // its storage stays for the next copy
}

// The same for any copy, held apart or in the map.
[[gnu::noinline]] void settlePending(UndoJournal& j, Database& db, std::uint32_t index)
{
    if (j.latest.held && j.latest.index == index)
        return settleLatest(j, db);
    if (j.waiting == index)
        j.waiting = UndoJournal::kNoneWaiting;
    auto it = j.pending.find(index);
    if (it == j.pending.end())
        return;
    if (QvDbImpObject* now = db.object(index)) {
        journalDifferences(j, index, *it->second, *now);
        now->id.journaledIn = 0;
    }
    j.spare = j.pending.extract(it);
}

// Keeps the earlier state of a record in `to`, reusing the storage it holds when that
// is of the record's class.
[[gnu::always_inline]] inline void keepEarlierState(std::unique_ptr<QvDbImpObject>& to, const QvDbImpObject& record)
{
    if (to) {
        QvDbImpObject& held = *to;  // named, so that typeid reads an object, not a call
        if (typeid(held) == typeid(record)) {
            copyStateFields(held, record);
            return;
        }
    }
    to = record.cloneState();
}

// The same for the copy held outside the map, which takes a single-line text's own text or
// a paragraph's contents only once a change of them is announced.
[[gnu::always_inline]] inline void keepLatestState(UndoJournal& j, const QvDbImpObject& record)
{
    UndoJournal::HeldCopy& latest = j.latest;
    if (latest.copy) {
        // A record's class follows from its kind (newRecord): the storage of a paragraph or
        // a text takes another of its class with no call. Each kind's copy is inline.
        QvDbImpObject& held = *latest.copy;
        if (isSingleLineText(record.kind) && isSingleLineText(held.kind)) {
            held.kind = record.kind;
            journal::copyTextState<false>(asTextRecord(held), asTextRecord(record));
            latest.charactersCopied = false;
            return;
        }
        if (record.kind == EntityKind::MText && held.kind == EntityKind::MText) {
            const MTextRecord& m = asMTextRecord(record);
            journal::copyMTextState<false>(asMTextRecord(held), m);
            latest.charactersCopied = !leaveContentsOut(j, m);
            if (latest.charactersCopied)
                asMTextRecord(held).contents = m.contents;
            return;
        }
    }
    keepEarlierState(latest.copy, record);
    latest.charactersCopied = true;
}

std::size_t historyBytes(const Database::UndoState& u)
{
    std::size_t n = 0;
    for (const auto& j : u.done)
        n += j->heldBytes;
    for (const auto& j : u.undone)
        n += j->heldBytes;
    return n;
}

// Forgets the oldest history until it fits beside the running command; the latest
// finished command stays when nothing runs.
void trimHistory(Database::UndoState& u)
{
    const std::size_t limit = limitBytes();
    std::size_t held = historyBytes(u) + (u.active ? u.active->runningBytes() : 0);
    while (held > limit && !u.undone.empty()) {
        held -= u.undone.front()->heldBytes;
        u.undone.pop_front();
    }
    while (held > limit && !u.done.empty() && (u.active || u.done.size() > 1)) {
        held -= u.done.front()->heldBytes;
        u.done.pop_front();
    }
}

// The end of an undo or redo: the handle counter swapped like the rest, the journal
// moved to the other stack.
void finishExchange(Database& db, std::unique_ptr<UndoJournal> j, std::deque<std::unique_ptr<UndoJournal>>& to,
                    std::wstring* name)
{
    const std::uint64_t handle = db.nextHandle();
    db.setNextHandle(j->nextHandle);
    j->nextHandle = handle;
    if (name)
        *name = j->name;
    ++db.editCount;
    j->heldBytes = j->bytes();
    to.push_back(std::move(j));
    trimHistory(db.undoState());
}

}  // namespace

void setUndoMemoryLimit(std::size_t bytes) { limitBytes() = bytes; }
std::size_t undoMemoryLimit() { return limitBytes(); }
std::size_t undoHistoryBytes(const Database& db) { return historyBytes(db.undoState()); }

void beginCommand(Database& db, std::wstring_view name)
{
    endCommand(db);
    auto& u = db.undoState();
    auto j = std::make_unique<UndoJournal>();
    j->serial = ++u.commandSerial;
    j->name = name;
    j->wide.layers = db.layers();
    j->wide.styles = db.styles();
    j->wide.blocks = db.blocks();
    j->wide.ucs = db.ucs();
    j->wide.annotationScale = db.annotationScale();
    j->wide.sysvars = db.sysvars;
    j->wide.extra = db.extra;
    j->modelSpaceSize = db.modelSpace().size();
    j->nextHandle = db.nextHandle();
    u.active = std::move(j);
}

bool endCommand(Database& db)
{
    auto& u = db.undoState();
    if (!u.active)
        return false;
    std::unique_ptr<UndoJournal> j = std::move(u.active);
    if (j->latest.held)
        settlePending(*j, db, j->latest.index);
    while (!j->pending.empty())
        settlePending(*j, db, j->pending.begin()->first);
    j->latest = {};  // the history keeps no copy for reuse
    j->spare = {};
    keepChangedWideState(j->wide, db);
    j->changes.shrink_to_fit();
    j->entryStarts.shrink_to_fit();
    if (j->changedNothing())
        return false;
    ++db.editCount;
    u.undone.clear();  // a new change: what was undone cannot come back
    j->heldBytes = j->bytes();
    if (limitBytes() > 0)
        u.done.push_back(std::move(j));
    trimHistory(u);
    return true;
}

namespace {

// A copy that goes to the map: another object's copy is held apart still (it is open too).
[[gnu::noinline]] void keepInTheMap(UndoJournal& j, const QvDbImpObject& record)
{
    if (!j.spare.empty()) {
        j.spare.key() = record.id.index;
        keepEarlierState(j.spare.mapped(), record);
        j.pending.insert(std::move(j.spare));
    } else {
        j.pending.emplace(record.id.index, record.cloneState());
    }
}

}  // namespace

void journalBeforeChange(Database& db, QvDbImpObject& record)
{
    UndoJournal* j = db.undoState().active.get();
    if (!j || record.id.db != &db || record.id.journaledIn == j->serial)
        return;  // its earlier state is held already (also while its copy waits)
    // Another object: the last one's copy is done with.
    if (j->waiting != UndoJournal::kNoneWaiting) {
        if (j->latest.held && j->latest.index == j->waiting)
            settleLatest(*j, db);
        else
            settlePending(*j, db, j->waiting);
    }
    if (!j->latest.held) {
        keepLatestState(*j, record);
        j->latest.index = record.id.index;
        j->latest.held = true;
    } else {
        keepInTheMap(*j, record);
    }
    record.id.journaledIn = j->serial;
}

namespace {

// Older history gives way as the running command grows, a megabyte at a time.
[[gnu::noinline]] void trimWhileRecording(Database& db, UndoJournal& j)
{
    j.trimmedAt = j.runningBytes();
    trimHistory(db.undoState());
}

bool trimIsDue(const UndoJournal& j) { return j.runningBytes() >= j.trimmedAt + (std::size_t{1} << 20); }

// A close other than of the copy held apart with nothing else waiting.
[[gnu::noinline]] void closedWithOthersWaiting(Database& db, UndoJournal& j, std::uint32_t index)
{
    if (!j.holdsCopyOf(index))
        return;  // added by the command: nothing earlier to compare with
    // Its copy waits for the next object opened for write, or the command's end; one
    // closed earlier that still waits is compacted now.
    if (j.waiting != UndoJournal::kNoneWaiting && j.waiting != index)
        settlePending(j, db, j.waiting);
    j.waiting = index;
    if (trimIsDue(j))
        trimWhileRecording(db, j);
}

}  // namespace

void journalObjectClosed(Database& db, QvDbImpObject& record)
{
    UndoJournal* j = db.undoState().active.get();
    if (!j || record.id.db != &db || record.id.journaledIn != j->serial)
        return;
    const std::uint32_t index = record.id.index;
    if (j->waiting == index)
        return;  // closed again, and nothing was compacted or copied since: as it was left
    // The close after nearly every open for write: of the copy held apart, nothing waiting.
    // Apart from the rest, so that it saves no registers.
    if (j->waiting != UndoJournal::kNoneWaiting || !j->latest.held || j->latest.index != index)
        return closedWithOthersWaiting(db, *j, index);
    j->waiting = index;
    if (trimIsDue(*j))
        trimWhileRecording(db, *j);
}

void journalTextWillChange(Database& db, QvDbImpObject& record)
{
    UndoJournal* j = db.undoState().active.get();
    if (!j || record.id.db != &db || record.id.journaledIn != j->serial || !isSingleLineText(record.kind))
        return;
    UndoJournal::HeldCopy& latest = j->latest;
    if (!latest.held || latest.index != record.id.index || latest.charactersCopied)
        return;  // a copy in the map, or one that has the characters, holds them already
    asTextRecord(*latest.copy).text = asTextRecord(record).text;
    latest.charactersCopied = true;
}

ContentsLeftOut g_contentsLeftOut;

void contentsWillChange(const ParagraphContents& contents)
{
    UndoJournal* j = g_contentsLeftOut.journal.load(std::memory_order_relaxed);
    if (!j)
        return;
    // Copied before the place is let go: were the copy to fail, the next assignment would
    // still be announced.
    asMTextRecord(*j->latest.copy).contents = contents;
    j->latest.charactersCopied = true;
    stopLeavingContentsOut(*j);
}

UndoJournal::~UndoJournal() { stopLeavingContentsOut(*this); }

void journalAdded(Database& db, QvDbImpObject& record)
{
    UndoJournal* j = db.undoState().active.get();
    if (!j)
        return;
    j->added.push_back(record.id.index);
    record.id.journaledIn = j->serial;  // nothing earlier to keep: undo removes it
}

bool undoLastCommand(Database& db, std::wstring* name)
{
    if (db.openCount > 0)
        return false;
    endCommand(db);
    auto& u = db.undoState();
    if (u.done.empty())
        return false;
    std::unique_ptr<UndoJournal> j = std::move(u.done.back());
    u.done.pop_back();

    swapJournalFields(*j, db, /*latestFirst=*/true);
    for (auto it = j->added.rbegin(); it != j->added.rend(); ++it)
        if (auto r = db.detachRecord(*it))
            j->addedRecords.push_back(std::move(r));
    swapWideState(j->wide, db);
    j->modelSpaceTail = db.cutModelSpace(j->modelSpaceSize);
    finishExchange(db, std::move(j), u.undone, name);
    return true;
}

bool redoLastUndone(Database& db, std::wstring* name)
{
    if (db.openCount > 0)
        return false;
    endCommand(db);
    auto& u = db.undoState();
    if (u.undone.empty())
        return false;
    std::unique_ptr<UndoJournal> j = std::move(u.undone.back());
    u.undone.pop_back();

    for (auto it = j->addedRecords.rbegin(); it != j->addedRecords.rend(); ++it)
        db.reattachRecord(std::move(*it));
    j->addedRecords.clear();
    db.appendToModelSpaceOrder(j->modelSpaceTail);
    j->modelSpaceTail.clear();
    swapWideState(j->wide, db);
    swapJournalFields(*j, db, /*latestFirst=*/false);
    finishExchange(db, std::move(j), u.done, name);
    return true;
}

}  // namespace qvsim
