// Undo journal entries as they are made: each field compared with its earlier copy by its
// bits, the values that differ written in place, and a record's fields copied for the
// next compare. Inline: the journal makes an entry and a copy for every object a command
// opens for write, thousands in a row, and a call apiece cost a fifth of the work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "hostsim/db/record_fields.h"
#include "hostsim/db/undo_journal.h"

namespace qvsim::journal {

template <class T>
constexpr bool kPlain = std::is_trivially_copyable_v<T>;

// ---- one field: same and record ----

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

// A walk's fields numbered from `bit` on, in the order they come.
struct NumberedFields {
    FieldWriter& field;
    unsigned bit;
    template <class T>
    [[gnu::always_inline]] void operator()(const T& x, const T& y)
    {
        field(x, y, bit++);
    }
};

// A walk's fields copied.
struct Assign {
    template <class T>
    [[gnu::always_inline]] void operator()(T& x, const T& y) const
    {
        x = y;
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
[[gnu::always_inline]] inline void textDifferences(FieldWriter& field, const TextRecord& a, const TextRecord& b)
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

// The same for a paragraph, which a command moves or sets again as often: its own fields
// walked with no switch, their bits known when the host is compiled. Its contents only
// when the earlier copy holds them.
template <bool kWithContents>
[[gnu::always_inline]] inline void mtextDifferences(FieldWriter& field, const MTextRecord& a, const MTextRecord& b)
{
    baseDifferences(field, a, b);
    forEachMTextFieldButContents(NumberedFields{field, kFirstKindField}, a, b);
    if constexpr (kWithContents)
        field(a.contents, b.contents, kMTextContentsField);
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
[[gnu::always_inline]] inline void copyTextState(TextRecord& to, const TextRecord& from)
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

template <bool kWithContents>
[[gnu::always_inline]] inline void copyMTextState(MTextRecord& to, const MTextRecord& from)
{
    copyBaseState(to, from);
    forEachMTextFieldButContents(Assign{}, to, from);
    if constexpr (kWithContents)
        to.contents = from.contents;
}

// Room for the largest entry, written in place after the index and the mask.
[[gnu::always_inline]] inline FieldWriter entryWriter(UndoJournal& j)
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

// The entries of the kinds a command changes by the thousand, whole.
template <bool kWithText>
[[gnu::always_inline]] inline void textEntry(UndoJournal& j, std::uint32_t index, const TextRecord& earlier,
                                             const TextRecord& now)
{
    FieldWriter w = entryWriter(j);
    textDifferences<kWithText>(w, earlier, now);
    keepEntry(j, index, w);
}

template <bool kWithContents>
[[gnu::always_inline]] inline void mtextEntry(UndoJournal& j, std::uint32_t index, const MTextRecord& earlier,
                                              const MTextRecord& now)
{
    FieldWriter w = entryWriter(j);
    mtextDifferences<kWithContents>(w, earlier, now);
    keepEntry(j, index, w);
}

}  // namespace qvsim::journal
