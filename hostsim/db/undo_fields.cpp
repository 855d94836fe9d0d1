// Undo journal entries: which fields of a record differ from its earlier copy, kept as
// compact bytes, and swapping or copying them back.
#include <cstring>
#include <type_traits>

#include "hostsim/db/journal_entry.h"
#include "hostsim/db/record_fields.h"
#include "hostsim/db/undo_journal.h"

namespace qvsim {

using namespace journal;

namespace {

std::uint32_t readU32(const JournalBytes& in, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, in.data() + at, sizeof v);
    return v;
}

// ---- one field held: swap, copy ----

template <class T>
void swapValue(UndoJournal& j, std::size_t at, T& live)
{
    if constexpr (kPlain<T>) {
        T held;
        std::memcpy(&held, j.changes.data() + at, sizeof(T));
        std::memcpy(j.changes.data() + at, &live, sizeof(T));
        live = held;
    } else if constexpr (std::is_same_v<T, RareText> || std::is_same_v<T, ParagraphContents>) {
        // By assignment: a paragraph's contents change only so (the swap of a std::wstring
        // would pass its announcement by).
        std::wstring& held = j.texts[readU32(j.changes, at)];
        std::wstring now = live;
        live = std::move(held);
        held = std::move(now);
    } else {
        std::swap(live, sideTable<T>(j)[readU32(j.changes, at)]);
    }
}

template <class T>
void copyValue(const UndoJournal& j, std::size_t at, T& copy)
{
    if constexpr (kPlain<T>)
        std::memcpy(&copy, j.changes.data() + at, sizeof(T));
    else if constexpr (std::is_same_v<T, RareText>)
        copy = j.texts[readU32(j.changes, at)];
    else
        copy = sideTable<T>(j)[readU32(j.changes, at)];
}

// Walks the values of the entry at `start` onto `target`, one call per field held.
template <class Op>
void walkEntry(const UndoJournal& j, std::size_t start, QvDbImpObject& target, Op&& op)
{
    const std::uint32_t mask = readU32(j.changes, start + 4);
    std::size_t at = start + 8;
    int field = 0;
    bool contentsChanged = false;
    // The characters a measure memo does not compare: a paragraph's contents, a text's.
    const void* contents = nullptr;
    if (target.kind == EntityKind::MText)
        contents = &asMTextRecord(target).contents;
    else if (isSingleLineText(target.kind))
        contents = &asTextRecord(target).text;
    forEachStateField(target.kind, [&](auto& live) {
        using T = std::remove_reference_t<decltype(live)>;
        if (mask & (1u << field)) {
            op(at, live);
            at += encodedSize<T>();
            contentsChanged = contentsChanged || static_cast<const void*>(&live) == contents;
        }
        ++field;
    }, target);
    // A paragraph's size memo and a text's box memo tell every other field they were
    // measured from apart by value (a size restored by undo finds its box again); the
    // text itself is not compared.
    if (contentsChanged && target.kind == EntityKind::MText)
        asMTextRecord(target).sizeMemo = MTextSizeMemo{};
    else if (contentsChanged)
        asTextRecord(target).boxMemo = TextBoxMemo{};
}

}  // namespace

void copyStateFields(QvDbImpObject& copy, const QvDbImpObject& record)
{
    copy.kind = record.kind;
    if (isSingleLineText(record.kind))
        return copyTextState<true>(asTextRecord(copy), asTextRecord(record));
    if (record.kind == EntityKind::MText)
        return copyMTextState<true>(asMTextRecord(copy), asMTextRecord(record));
    forEachStateField(record.kind, [](auto& to, const auto& from) { to = from; }, copy, record);
}

void journalDifferences(UndoJournal& j, std::uint32_t index, const QvDbImpObject& earlier,
                        const QvDbImpObject& now)
{
    if (earlier.kind != now.kind)
        return;
    if (isSingleLineText(now.kind))
        return textEntry<true>(j, index, asTextRecord(earlier), asTextRecord(now));
    if (now.kind == EntityKind::MText)
        return mtextEntry<true>(j, index, asMTextRecord(earlier), asMTextRecord(now));
    // One pass: each field that differs is written as it is found, in place after room for
    // the index and the mask, and kept if any did.
    FieldWriter w = entryWriter(j);
    unsigned field = 0;
    forEachStateField(now.kind, [&](const auto& a, const auto& b) {
        using T = std::remove_cvref_t<decltype(a)>;
        static_assert(encodedSize<T>() <= kLargestValue, "an entry's room counts on it");
        w(a, b, field++);
    }, earlier, now);
    keepEntry(j, index, w);
}

void swapJournalFields(UndoJournal& j, Database& db, bool latestFirst)
{
    const std::size_t n = j.entryStarts.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t start = j.entryStarts[latestFirst ? n - 1 - k : k];
        QvDbImpObject* r = db.object(readU32(j.changes, start));
        if (!r)
            continue;
        walkEntry(j, start, *r, [&](std::size_t at, auto& live) { swapValue(j, at, live); });
    }
}

void copyJournalFields(const UndoJournal& j, const std::function<QvDbImpObject*(std::uint32_t)>& copyOf)
{
    for (auto it = j.entryStarts.rbegin(); it != j.entryStarts.rend(); ++it) {
        QvDbImpObject* r = copyOf(readU32(j.changes, *it));
        if (!r)
            continue;
        walkEntry(j, *it, *r, [&](std::size_t at, auto& copy) { copyValue(j, at, copy); });
    }
}

std::size_t UndoJournal::bytes() const
{
    std::size_t n = sizeof(*this) + changes.capacity() + entryStarts.capacity() * sizeof(std::size_t);
    for (const std::wstring& t : texts)
        n += sizeof(t) + (t.capacity() + 1) * sizeof(wchar_t);
    n += extras.capacity() * sizeof(ExtraFieldsPtr);
    for (const auto& l : lists)
        n += sizeof(l) + l.capacity() * sizeof(std::uint32_t);
    n += added.capacity() * sizeof(std::uint32_t) + modelSpaceTail.capacity() * sizeof(std::uint32_t);
    // Full copies: a record and its text, as a rough figure per copy.
    n += (heldCopies() + addedRecords.size()) * 512;
    if (wide.layers)
        n += wide.layers->size() * sizeof(Layer);
    if (wide.styles)
        n += wide.styles->size() * (sizeof(TextStyle) + 32);
    if (wide.blocks)
        for (const BlockDefinition& b : *wide.blocks)
            n += sizeof(b) + b.entities.size() * sizeof(std::uint32_t);
    if (wide.sysvars)
        n += wide.sysvars->size() * 96;
    return n;
}

}  // namespace qvsim
