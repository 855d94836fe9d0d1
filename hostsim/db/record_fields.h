// Every state field of a record, visited in one fixed order per kind: what lets undo
// compare a record with its earlier copy and keep only the fields that differ.
//
// Identity (database, index, wrapper, open state) is not state. The handle is left out
// too: it never changes once a record is adopted. A paragraph's size memo is a cache,
// not state; whoever changes a paragraph's fields this way forgets it.
#pragma once

#include "hostsim/db/opaque_entity.h"
#include "hostsim/db/records.h"

namespace qvsim {

// A paragraph's own fields, after the ones every kind has: what the journal's written-out
// compare and copy of a paragraph walk, in forEachStateField's order. Its contents come
// last, apart, for a copy that leaves them out.
template <class F, class... R>
[[gnu::always_inline]] inline void forEachMTextFieldButContents(F&& f, R&... m)
{
    f(m.location...);
    f(m.direction...);
    f(m.width...);
    f(m.textHeight...);
    f(m.lineSpacingFactor...);
    f(m.attachment...);
    f(m.style...);
}

template <class F, class... R>
[[gnu::always_inline]] inline void forEachMTextField(F&& f, R&... m)
{
    forEachMTextFieldButContents(f, m...);
    f(m.contents...);
}

// The number of the first field after the ones every kind has, and of a paragraph's contents.
inline constexpr unsigned kFirstKindField = 7;
inline constexpr unsigned kMTextContentsField = 14;

// Calls f(field...) with the same field of each record, for every state field of the
// kind. All records must be of `kind`. Field order is fixed: undo journals number
// fields by their place in it (at most 32 per kind).
template <class F, class... R>
void forEachStateField(EntityKind kind, F&& f, R&... r)
{
    f(r.erased...);
    f(r.annotative...);
    f(r.owner...);
    f(r.ownerIndex...);
    f(r.layer...);
    f(r.normal...);
    f(r.extra...);
    switch (kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute:
        f(asTextRecord(r).position...);
        f(asTextRecord(r).alignment...);
        f(asTextRecord(r).height...);
        f(asTextRecord(r).rotation...);
        f(asTextRecord(r).widthFactor...);
        f(asTextRecord(r).oblique...);
        f(asTextRecord(r).thickness...);
        f(asTextRecord(r).horzMode...);
        f(asTextRecord(r).vertMode...);
        f(asTextRecord(r).mirrorX...);
        f(asTextRecord(r).mirrorY...);
        f(asTextRecord(r).style...);
        f(asTextRecord(r).text...);
        f(asTextRecord(r).tag...);
        f(asTextRecord(r).prompt...);
        break;
    case EntityKind::MText: forEachMTextField(f, asMTextRecord(r)...); break;
    case EntityKind::RText:
        f(asRTextRecord(r).position...);
        f(asRTextRecord(r).height...);
        f(asRTextRecord(r).rotation...);
        f(asRTextRecord(r).style...);
        f(asRTextRecord(r).contents...);
        break;
    case EntityKind::BlockReference:
        f(asInsertRecord(r).block...);
        f(asInsertRecord(r).position...);
        f(asInsertRecord(r).scale...);
        f(asInsertRecord(r).rotation...);
        f(asInsertRecord(r).attributes...);
        break;
    case EntityKind::Line:
        f(asLineRecord(r).start...);
        f(asLineRecord(r).end...);
        break;
    case EntityKind::Opaque:
        // Its outline is made when it is read and never changes after.
        f(asOpaqueRecord(r).typeName...);
        f(asOpaqueRecord(r).closed...);
        break;
    }
}

}  // namespace qvsim
