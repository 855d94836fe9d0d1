// Undo journal entries: which fields of a record differ from its earlier copy, kept as
// compact bytes, and swapping or copying them back.
#include <cstring>
#include <type_traits>

#include "hostsim/db/record_fields.h"
#include "hostsim/db/undo_journal.h"

namespace qvsim {

namespace {

template <class T>
constexpr bool kPlain = std::is_trivially_copyable_v<T>;

std::uint32_t readU32(const JournalBytes& in, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, in.data() + at, sizeof v);
    return v;
}

// ---- one field: same, record, swap, copy ----

// The largest value a field is encoded as (a point), and so the most an entry holds.
constexpr std::size_t kLargestValue = sizeof(QvGePoint3d);
constexpr std::size_t kMostEntryBytes = 2 * sizeof(std::uint32_t) + 32 * kLargestValue;

template <class T>
bool sameValue(const T& a, const T& b)
{
    if constexpr (kPlain<T> && sizeof(T) % sizeof(std::uint64_t) == 0) {
        // By bits, a word at a time, with no call: -0 and NaN count. Each word is compared
        // on its own, from the records, not gathered into vector lanes through the stack.
        const auto* pa = reinterpret_cast<const std::byte*>(&a);
        const auto* pb = reinterpret_cast<const std::byte*>(&b);
        for (std::size_t i = 0; i < sizeof(T); i += sizeof(std::uint64_t)) {
            std::uint64_t wa, wb;
            std::memcpy(&wa, pa + i, sizeof wa);
            std::memcpy(&wb, pb + i, sizeof wb);
            if (wa != wb)
                return false;
        }
        return true;
    } else if constexpr (kPlain<T>) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    } else if constexpr (std::is_same_v<T, RareText>) {
        // Most texts are no attribute: two empty ones are told equal with no call.
        return (a.empty() && b.empty()) || static_cast<std::wstring_view>(a) == static_cast<std::wstring_view>(b);
    } else if constexpr (std::is_same_v<T, ExtraFieldsPtr>) {
        return a.get() == b.get();
    } else {
        return a == b;
    }
}

// The side table of a non-plain field kind.
template <class T, class Journal>
auto& sideTable(Journal& j)
{
    if constexpr (std::is_same_v<T, ExtraFieldsPtr>)
        return j.extras;
    else if constexpr (std::is_same_v<T, std::vector<std::uint32_t>>)
        return j.lists;
    else
        return j.texts;  // std::wstring and RareText
}

template <class T>
constexpr std::size_t encodedSize()
{
    return kPlain<T> ? sizeof(T) : sizeof(std::uint32_t);
}

// Writes one field's value at `out` (room for encodedSize<T>() bytes) and answers
// where the next one goes.
template <class T>
std::byte* recordValue(UndoJournal& j, const T& value, std::byte* out)
{
    if constexpr (kPlain<T>) {
        std::memcpy(out, &value, sizeof(T));
    } else {
        auto& table = sideTable<T>(j);
        const auto at = static_cast<std::uint32_t>(table.size());
        if constexpr (std::is_same_v<T, RareText>)
            table.push_back(static_cast<const std::wstring&>(value));
        else
            table.push_back(value);
        std::memcpy(out, &at, sizeof at);
    }
    return out + encodedSize<T>();
}

template <class T>
void swapValue(UndoJournal& j, std::size_t at, T& live)
{
    if constexpr (kPlain<T>) {
        T held;
        std::memcpy(&held, j.changes.data() + at, sizeof(T));
        std::memcpy(j.changes.data() + at, &live, sizeof(T));
        live = held;
    } else if constexpr (std::is_same_v<T, RareText>) {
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

// Writes each field that differs as it is found, by its bit in forEachStateField's order.
struct FieldWriter {
    UndoJournal& j;
    std::byte* out;
    std::uint32_t mask = 0;
    template <class T>
    [[gnu::always_inline]] void operator()(const T& x, const T& y, unsigned bit)
    {
        if (!sameValue(x, y)) {
            mask |= 1u << bit;
            out = recordValue(j, x, out);
        }
    }
};

// The fields every kind has, bits 0 to 6.
[[gnu::always_inline]] inline void baseDifferences(FieldWriter& field, const QvDbImpObject& a,
                                                   const QvDbImpObject& b)
{
    field(a.erased, b.erased, 0);
    field(a.annotative, b.annotative, 1);
    field(a.owner, b.owner, 2);
    field(a.ownerIndex, b.ownerIndex, 3);
    field(a.layer, b.layer, 4);
    field(a.normal, b.normal, 5);
    field(a.extra, b.extra, 6);
}

// A single-line text's fields in the order of forEachStateField, each with its bit known
// when the host is compiled: commands change thousands of texts in a row, and the walk
// through the visitor paid a running field number and a shift for every field, and a
// call for every string.
template <bool kWithText>
void textDifferences(FieldWriter& field, const TextRecord& a, const TextRecord& b)
{
    baseDifferences(field, a, b);
    field(a.position, b.position, 7);
    field(a.alignment, b.alignment, 8);
    field(a.height, b.height, 9);
    field(a.rotation, b.rotation, 10);
    field(a.widthFactor, b.widthFactor, 11);
    field(a.oblique, b.oblique, 12);
    field(a.thickness, b.thickness, 13);
    field(a.horzMode, b.horzMode, 14);
    field(a.vertMode, b.vertMode, 15);
    field(a.mirrorX, b.mirrorX, 16);
    field(a.mirrorY, b.mirrorY, 17);
    field(a.style, b.style, 18);
    if constexpr (kWithText)
        field(a.text, b.text, 19);
    // Most texts are no attribute: two empty tags or prompts are passed over inline.
    if (!a.tag.empty() || !b.tag.empty())
        field(a.tag, b.tag, 20);
    if (!a.prompt.empty() || !b.prompt.empty())
        field(a.prompt, b.prompt, 21);
}

// The same written out for a paragraph, which a command moves or sets again as often.
void mtextDifferences(FieldWriter& field, const MTextRecord& a, const MTextRecord& b)
{
    baseDifferences(field, a, b);
    field(a.location, b.location, 7);
    field(a.direction, b.direction, 8);
    field(a.width, b.width, 9);
    field(a.textHeight, b.textHeight, 10);
    field(a.lineSpacingFactor, b.lineSpacingFactor, 11);
    field(a.attachment, b.attachment, 12);
    field(a.style, b.style, 13);
    field(a.contents, b.contents, 14);
}

// The fields every kind has copied; a shared pointer that is the same already is left as
// it is (no count taken and given back).
[[gnu::always_inline]] inline void copyBaseState(QvDbImpObject& to, const QvDbImpObject& from)
{
    to.erased = from.erased;
    to.annotative = from.annotative;
    to.owner = from.owner;
    to.ownerIndex = from.ownerIndex;
    to.layer = from.layer;
    to.normal = from.normal;
    if (to.extra != from.extra)
        to.extra = from.extra;
}

// A text's fields copied; an empty string that is the same already is left as it is
// (nothing let go).
template <bool kWithText>
void copyTextState(TextRecord& to, const TextRecord& from)
{
    copyBaseState(to, from);
    to.position = from.position;
    to.alignment = from.alignment;
    to.height = from.height;
    to.rotation = from.rotation;
    to.widthFactor = from.widthFactor;
    to.oblique = from.oblique;
    to.thickness = from.thickness;
    to.horzMode = from.horzMode;
    to.vertMode = from.vertMode;
    to.mirrorX = from.mirrorX;
    to.mirrorY = from.mirrorY;
    to.style = from.style;
    if constexpr (kWithText)
        to.text = from.text;
    if (!to.tag.empty() || !from.tag.empty())
        to.tag = from.tag;
    if (!to.prompt.empty() || !from.prompt.empty())
        to.prompt = from.prompt;
}

void copyMTextState(MTextRecord& to, const MTextRecord& from)
{
    copyBaseState(to, from);
    to.location = from.location;
    to.direction = from.direction;
    to.width = from.width;
    to.textHeight = from.textHeight;
    to.lineSpacingFactor = from.lineSpacingFactor;
    to.attachment = from.attachment;
    to.style = from.style;
    to.contents = from.contents;
}

}  // namespace

void copyStateFields(QvDbImpObject& copy, const QvDbImpObject& record)
{
    copy.kind = record.kind;
    if (isSingleLineText(record.kind))
        return copyTextState<true>(asTextRecord(copy), asTextRecord(record));
    if (record.kind == EntityKind::MText)
        return copyMTextState(asMTextRecord(copy), asMTextRecord(record));
    forEachStateField(record.kind, [](auto& to, const auto& from) { to = from; }, copy, record);
}

void copyStateFieldsButText(QvDbImpObject& copy, const QvDbImpObject& record)
{
    copy.kind = record.kind;
    copyTextState<false>(asTextRecord(copy), asTextRecord(record));
}

namespace {

// Room for the largest entry, written in place after the index and the mask.
FieldWriter entryWriter(UndoJournal& j)
{
    return FieldWriter{j, j.changes.room(kMostEntryBytes) + 2 * sizeof(std::uint32_t)};
}

// Keeps the entry the writer has written, when a field differed.
[[gnu::always_inline]] inline void keepEntry(UndoJournal& j, std::uint32_t index, const FieldWriter& w)
{
    if (w.mask == 0)
        return;
    std::byte* entry = j.changes.end();
    std::memcpy(entry, &index, sizeof index);
    std::memcpy(entry + sizeof index, &w.mask, sizeof w.mask);
    const std::size_t start = j.changes.size();
    j.changes.keep(static_cast<std::size_t>(w.out - entry));
    j.entryStarts.push_back(start);
}

}  // namespace

void journalDifferencesButText(UndoJournal& j, std::uint32_t index, const QvDbImpObject& earlier,
                               const QvDbImpObject& now)
{
    if (earlier.kind != now.kind)
        return;
    FieldWriter w = entryWriter(j);
    textDifferences<false>(w, asTextRecord(earlier), asTextRecord(now));
    keepEntry(j, index, w);
}

void journalDifferences(UndoJournal& j, std::uint32_t index, const QvDbImpObject& earlier,
                        const QvDbImpObject& now)
{
    if (earlier.kind != now.kind)
        return;
    // One pass: each field that differs is written as it is found, in place after room for
    // the index and the mask, and kept if any did.
    FieldWriter w = entryWriter(j);
    if (isSingleLineText(now.kind)) {
        textDifferences<true>(w, asTextRecord(earlier), asTextRecord(now));
    } else if (now.kind == EntityKind::MText) {
        mtextDifferences(w, asMTextRecord(earlier), asMTextRecord(now));
    } else {
        unsigned field = 0;
        forEachStateField(now.kind, [&](const auto& a, const auto& b) {
            using T = std::remove_cvref_t<decltype(a)>;
            static_assert(encodedSize<T>() <= kLargestValue, "an entry's room counts on it");
            w(a, b, field++);
        }, earlier, now);
    }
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
