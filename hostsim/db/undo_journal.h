// What one command changed, and nothing more: for each touched object only the fields
// that differ, the objects it added, and the drawing-wide state it changed.
//
// A journal is an exchange: applying it swaps the values it holds with the drawing's,
// so the same journal undoes (applied latest entry first) and then redoes (applied in
// order). While a command runs, an object being changed has a copy of its earlier state
// (`latest` or `pending`); once the object is closed and another object is opened for
// write (or the command ends) the copy is compared with the object and only the
// differing fields stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hostsim/db/database.h"
#include "hostsim/db/journal_bytes.h"

namespace qvsim {

// The drawing-wide state a command may change besides its objects.
struct DrawingWideState {
    std::optional<std::vector<Layer>> layers;
    std::optional<std::vector<TextStyle>> styles;
    std::optional<std::vector<BlockDefinition>> blocks;
    std::optional<Ucs> ucs;
    std::optional<AnnotationScale> annotationScale;
    std::optional<std::map<std::wstring, SysvarValue>> sysvars;
    std::optional<ExtraFieldsPtr> extra;
    bool empty() const
    {
        return !layers && !styles && !blocks && !ucs && !annotationScale && !sysvars && !extra;
    }
};

struct UndoJournal {
    std::uint64_t serial = 0;
    std::wstring name;  // the command's global name

    // Field changes, in the order recorded. Each entry: record index (u32), field mask
    // (u32, bit n = the nth field of forEachStateField), then each field's value: plain
    // values as their bytes, others as a u32 index into the side tables below.
    JournalBytes changes;
    std::vector<std::size_t> entryStarts;  // where each entry begins in `changes`
    std::vector<std::wstring> texts;
    std::vector<ExtraFieldsPtr> extras;
    std::vector<std::vector<std::uint32_t>> lists;

    // Objects the command added; while the command is undone their records wait here.
    std::vector<std::uint32_t> added;
    std::vector<std::unique_ptr<QvDbImpObject>> addedRecords;
    std::size_t modelSpaceSize = 0;        // model space before the command
    std::vector<std::uint32_t> modelSpaceTail;  // what undo cut from it, for redo
    std::uint64_t nextHandle = 1;

    // While recording: the drawing-wide state as the command began. When finished:
    // only the parts the command changed (swapped like the fields).
    DrawingWideState wide;

    // While recording: earlier copies of objects being changed, by record index.
    // The copy made last is held in `latest` instead (a command changes one object at a
    // time, thousands in a row): while it is there no hash is taken for it, and once it
    // is compacted its storage waits there for the next object of the same class, so
    // that a copy costs an assignment, not an allocation of the copy and its strings.
    // Together the two hold the objects whose earlier state waits to be compacted.
    // A single-line text's own text is copied only once something is about to write it
    // (journalTextWillChange), and a paragraph's contents likewise (ParagraphContents,
    // records.h): a command seldom changes the characters of the thousands of texts it
    // moves, and their copy and compare were a third of the journal's work.
    struct HeldCopy {
        std::uint32_t index = 0;
        bool held = false;                    // false: `copy` is only storage for reuse
        bool charactersCopied = true;         // false: the text's or contents' are not in `copy`
        std::unique_ptr<QvDbImpObject> copy;  // null until the first object is copied
    };
    HeldCopy latest;
    std::unordered_map<std::uint32_t, std::unique_ptr<QvDbImpObject>> pending;
    // The last copy the map let go of, with its place in the map: the next object that
    // goes to the map while `latest` is held takes it over.
    std::unordered_map<std::uint32_t, std::unique_ptr<QvDbImpObject>>::node_type spare;
    // The object closed last, whose copy waits: a command opens the same object for
    // write several times in a row (a change, then a move back), and so copies and
    // compares it once, not once per opening. kNoneWaiting when none.
    static constexpr std::uint32_t kNoneWaiting = 0xFFFFFFFFu;
    std::uint32_t waiting = kNoneWaiting;

    // How many objects' earlier copies wait to be compacted.
    std::size_t heldCopies() const { return pending.size() + (latest.held ? 1 : 0); }
    // Whether the earlier copy of the object at `index` waits to be compacted.
    bool holdsCopyOf(std::uint32_t index) const
    {
        return (latest.held && latest.index == index) || (!pending.empty() && pending.count(index) != 0);
    }
    bool changedNothing() const { return entryStarts.empty() && added.empty() && wide.empty() && heldCopies() == 0; }
    // Memory the journal holds, roughly (what the undo limit counts); measured when
    // the command finishes and after each undo or redo.
    std::size_t bytes() const;
    std::size_t heldBytes = 0;
    // While recording: a quick running figure, and where the last trim looked.
    std::size_t runningBytes() const
    {
        return changes.size() + entryStarts.size() * sizeof(std::size_t) + texts.size() * 64 +
               heldCopies() * 512;
    }
    std::size_t trimmedAt = 0;

    UndoJournal() = default;
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;
    // Lets go of the paragraph contents it left out of its copy (g_contentsLeftOut), if any.
    ~UndoJournal();
};

// Gives `copy` (a record of the same class) the state fields of `record` and its kind:
// what journalDifferences compares, and nothing else (no handle, no measure memo).
void copyStateFields(QvDbImpObject& copy, const QvDbImpObject& record);

// Encodes the fields in which `now` differs from `earlier` (same record kind) as one
// entry; nothing when they are the same. Numbers compare by their bits.
void journalDifferences(UndoJournal& j, std::uint32_t index, const QvDbImpObject& earlier,
                        const QvDbImpObject& now);
// Swaps the values of every entry with the drawing's: latest entry first for undo,
// first entry first for redo.
void swapJournalFields(UndoJournal& j, Database& db, bool latestFirst);
// Writes the values the journal holds onto copies of records, latest entry first (a
// picture of the drawing before the command): `copyOf` answers the copy to change for
// a record index, or null to skip it.
void copyJournalFields(const UndoJournal& j, const std::function<QvDbImpObject*(std::uint32_t)>& copyOf);

}  // namespace qvsim
