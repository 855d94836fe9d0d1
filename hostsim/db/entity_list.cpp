// qvdbEntGet: each entity kind's DXF list.
#include "hostsim/db/entity_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "host/qvdb.h"
#include "hostsim/db/database.h"
#include "hostsim/db/kept_own_system.h"
#include "hostsim/db/near_globals.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/resbuf_nodes.h"
#include "hostsim/db/transforms.h"
#include "hostsim/geometry/coords.h"
#include "hostsim/faults/faults.h"

namespace qvsim {

namespace {

// A table name as the list's string, without copying it first.
std::wstring_view nameOf(NameRef name) { return name ? std::wstring_view(*name) : std::wstring_view(); }

QvGePoint3d inOwnSystem(const QvGePoint3d& world, const QvGeVector3d& normal)
{
    QvGePoint3d p = world;
    return p.transformBy(worldToEntity(normal));
}

// The two hex digits of each byte, most significant first: a handle is written two
// digits a step.
constexpr auto kHexPairs = [] {
    std::array<std::array<wchar_t, 2>, 256> t{};
    for (std::size_t b = 0; b < 256; ++b) {
        t[b][0] = L"0123456789ABCDEF"[b >> 4];
        t[b][1] = L"0123456789ABCDEF"[b & 0xF];
    }
    return t;
}();

// The spellings of the two interned names met last in one group of the lists, each
// with zeros after it: the layer and the style of one text after another are most often
// the same one or two names. The first state of each spells the null name, an empty
// string.
constexpr std::size_t kKeptSpellingChars = 12;
struct KeptSpelling {
    NameRef name = nullptr;
    alignas(16) wchar_t chars[kKeptSpellingChars] = {};
};
struct KeptSpellings {
    KeptSpelling slot[2];
    KeptSpelling* last = &slot[0];  // the one met last
};
static_assert(kKeptSpellingChars <= kInlineStringChars, "a kept spelling fits in a node");
constinit KeptSpellings g_keptLayers{};
constinit KeptSpellings g_keptStyles{};

// The kept spelling of a name not the one met last: the other one, or the name's
// spelling kept now in its place; either becomes the one met last. Null, with nothing
// changed, for a name too long.
[[gnu::noinline]] const KeptSpelling* keptSpellingOf(KeptSpellings& kept, NameRef name)
{
    KeptSpelling* other = kept.last == &kept.slot[0] ? &kept.slot[1] : &kept.slot[0];
    if (other->name != name) {
        const std::wstring_view text = nameOf(name);
        if (text.size() >= kKeptSpellingChars)
            return nullptr;
        std::fill(std::begin(other->chars), std::end(other->chars), L'\0');
        text.copy(other->chars, text.size());
        other->name = name;
    }
    kept.last = other;
    return other;
}

// Writes the groups of a list made in one piece (newListOfShape), one after the other,
// each node in place: every byte of its value, the bytes a group leaves unused zero. An entity list's length is known from its kind before it is made,
// and a module asks for one list per text twice in a command.
class ListWriter {
public:
    explicit ListWriter(resbuf* head) : m_head(head), m_next(head) {}
    ListWriter& real(short code, double v)
    {
        resbuf* n = take(code);
        n->resval.rreal = v;
        zeroAfter(n, sizeof(double));
        return *this;
    }
    ListWriter& point(short code, const QvGePoint3d& p)
    {
        resbuf* n = take(code);
        n->resval.rpoint[0] = p.x;
        n->resval.rpoint[1] = p.y;
        n->resval.rpoint[2] = p.z;
        return *this;
    }
    ListWriter& point(short code, const QvGeVector3d& v) { return point(code, QvGePoint3d(v.x, v.y, v.z)); }
    ListWriter& shortInt(short code, int v)
    {
        resbuf* n = take(code);
        zeroAfter(n, 0);
        n->resval.rint = static_cast<short>(v);
        return *this;
    }
    // A string group's address is its own storage's already (newListOfShape), and is
    // changed only for a string too long for it.
    ListWriter& string(short code, std::wstring_view text)
    {
        resbuf* n = take(code);
        if (text.size() < kInlineStringChars) {
            wchar_t* s = inlineStorageOf(n);
            detail::copyShortString(s, text.data(), text.size());
            s[text.size()] = L'\0';
        } else {
            n->resval.rstring = copyOrGiveBack(text, m_head, n);
        }
        zeroAfter(n, sizeof(wchar_t*));
        return *this;
    }
    // A handle's hex digits, written straight into the node's own storage. Up to eight
    // digits (every handle of a drawing of fewer than four thousand million objects) take
    // four or eight digits in moves of fixed size that end where the digits end, with no
    // loop: the leading zeros of the move land before the storage, in the bytes of the
    // node's value that are written after them.
    ListWriter& handle(short code, std::uint64_t h)
    {
        static_assert(sizeof h * 2 < kInlineStringChars, "every handle's digits fit in a node");
        static_assert(offsetof(resbuf, resval) + sizeof(wchar_t*) + 3 * sizeof(wchar_t) <= sizeof(resbuf),
                      "three characters before the storage lie in the value's bytes after the string's address");
        resbuf* n = take(code);
        wchar_t* s = inlineStorageOf(n);
        const std::size_t digits = h ? (static_cast<std::size_t>(std::bit_width(h)) + 3) / 4 : 1;
        char* end = reinterpret_cast<char*>(s) + digits * sizeof(wchar_t);  // the zero's place
        if (digits <= 4) {
            movePairs(end - 4 * sizeof(wchar_t), h, 2);
        } else if (digits <= 8) [[likely]] {
            movePairs(end - 8 * sizeof(wchar_t), h, 4);
        } else {
            std::size_t left = digits;
            for (; left >= 2; h >>= 8) {
                left -= 2;
                std::memcpy(s + left, kHexPairs[h & 0xFF].data(), sizeof kHexPairs[0]);
            }
            if (left)
                s[0] = kHexPairs[h & 0xF][1];
        }
        s[digits] = L'\0';
        zeroAfter(n, sizeof(wchar_t*));
        return *this;
    }
    // An interned name (a layer, a style): copied in three moves of fixed size from the
    // copy kept in `kept`, which spells it with zeros after it. Interned spellings never
    // change or go, so the address tells the name. A name too long for that copy goes the
    // way of any string.
    ListWriter& spelling(short code, NameRef name, KeptSpellings& kept)
    {
        const KeptSpelling* k = kept.last;
        if (name != k->name) [[unlikely]] {
            k = keptSpellingOf(kept, name);
            if (!k)
                return string(code, nameOf(name));
        }
        resbuf* n = take(code);
        std::memcpy(inlineStorageOf(n), k->chars, sizeof k->chars);
        zeroAfter(n, sizeof(wchar_t*));
        return *this;
    }
    ListWriter& name(short code, const std::int64_t words[2])
    {
        resbuf* n = take(code);
        n->resval.rlname[0] = words[0];
        n->resval.rlname[1] = words[1];
        zeroAfter(n, 2 * sizeof(std::int64_t));
        return *this;
    }
    bool done() const { return m_next == nullptr; }

private:
    // The hex digits of the last `pairs` bytes of h, most significant first, at `to`.
    static void movePairs(char* to, std::uint64_t h, int pairs)
    {
        for (int i = pairs - 1; i >= 0; --i, h >>= 8)
            std::memcpy(to + static_cast<std::size_t>(i) * sizeof kHexPairs[0], kHexPairs[h & 0xFF].data(),
                        sizeof kHexPairs[0]);
    }
    // The next node, its code word written already from the shape, which lists the
    // groups each kind writes.
    resbuf* take(short code)
    {
        resbuf* n = m_next;
        assert(detail::codeWordOf(n) == detail::codeWord(code));
        assert(resValueKind(code) != ResValueKind::String || n->resval.rstring == inlineStorageOf(n));
        m_next = n->rbnext;
        return n;
    }
    // A long string's copy for node `n` of the list from `head`. Out of memory, the list
    // goes back, with the strings written before `n`, and the failure is passed on: `n`
    // and the nodes after it are made to hold nothing first. Out of line, so that the
    // writing of a list keeps nothing in memory for it.
    [[gnu::noinline]] static wchar_t* copyOrGiveBack(std::wstring_view text, resbuf* head, resbuf* n)
    {
        try {
            return copyResString(text);
        } catch (...) {
            for (; n; n = n->rbnext)
                detail::setCodeWord(n, TypeNone);
            qvutRelRb(head);
            throw;
        }
    }
    static void zeroAfter(resbuf* n, std::size_t used)
    {
        std::memset(reinterpret_cast<char*>(&n->resval) + used, 0, sizeof n->resval - used);
    }
    resbuf* m_head;
    resbuf* m_next;
};

// The groups every kind starts with (-1, 0, 5, 8), and what each kind adds, in order.
using TextShape = EntityListShape<-1, 0, 5, 8, 10, 11, 40, 41, 50, 51, 7, 1, 71, 72, 73, 210>;
using AttributeShape = EntityListShape<-1, 0, 5, 8, 10, 11, 40, 41, 50, 51, 7, 1, 71, 72, 73, 210, 2>;
using AttributeDefinitionShape = EntityListShape<-1, 0, 5, 8, 10, 11, 40, 41, 50, 51, 7, 1, 71, 72, 73, 210, 2, 3>;
using MTextShape = EntityListShape<-1, 0, 5, 8, 10, 40, 41, 71, 1, 7, 11, 50, 44, 210>;
using RTextShape = EntityListShape<-1, 0, 5, 8, 10, 40, 50, 1, 7, 210>;
using BlockReferenceShape = EntityListShape<-1, 0, 5, 8, 2, 10, 41, 42, 43, 50, 66, 210>;
using LineShape = EntityListShape<-1, 0, 5, 8, 10, 11, 210>;
using OpaqueShape = EntityListShape<-1, 0, 5, 8>;  // what it holds is the file's, not the host's

const ListShape& shapeOf(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Text: return TextShape::shape;
    case EntityKind::Attribute: return AttributeShape::shape;
    case EntityKind::AttributeDefinition: return AttributeDefinitionShape::shape;
    case EntityKind::MText: return MTextShape::shape;
    case EntityKind::RText: return RTextShape::shape;
    case EntityKind::BlockReference: return BlockReferenceShape::shape;
    case EntityKind::Line: return LineShape::shape;
    case EntityKind::Opaque: break;
    }
    return OpaqueShape::shape;
}

// The groups every single-line kind writes after the four every kind starts with.
[[gnu::always_inline]] inline void addSingleLineGroups(ListWriter& l, const TextRecord& t)
{
    // Both points go through the same matrix, kept here for the last normal.
    const KeptOwnSystem& toOwn = keptWorldToEntity(t.normal);
    l.point(10, inKeptSystem(toOwn, t.position))
        .point(11, inKeptSystem(toOwn, t.alignment))
        .real(40, t.height)
        .real(41, t.widthFactor)
        .real(50, t.rotation)
        .real(51, t.oblique)
        .spelling(7, t.style, g_keptStyles)
        .string(1, t.text)
        .shortInt(71, (t.mirrorX ? 2 : 0) | (t.mirrorY ? 4 : 0))
        .shortInt(72, t.horzMode)
        .shortInt(73, t.vertMode)
        .point(210, t.normal);
}

void addText(ListWriter& l, const TextRecord& t)
{
    addSingleLineGroups(l, t);
    if (t.kind != EntityKind::Text)
        l.string(2, t.tag);
    if (t.kind == EntityKind::AttributeDefinition)
        l.string(3, t.prompt);
}

void addMText(ListWriter& l, const MTextRecord& m)
{
    l.point(10, m.location)
        .real(40, m.textHeight)
        .real(41, m.width)
        .shortInt(71, m.attachment)
        .string(1, m.contents)
        .string(7, nameOf(m.style))
        .point(11, m.direction)
        .real(50, angleOfDirection(m.normal, m.direction))
        .real(44, m.lineSpacingFactor)
        .point(210, m.normal);
}

}  // namespace

bool hasLiveAttributes(const InsertRecord& b)
{
    if (!b.id.db)
        return false;
    for (std::uint32_t index : b.attributes)
        if (const QvDbImpObject* a = b.id.db->object(index); a && !a->erased)
            return true;
    return false;
}

namespace {

// A drawing text's list, the one a command asks for most (twice a text, or four times):
// its kind known, so that its type name is copied in moves fixed when compiled and its
// kind is asked for once.
resbuf* textList(const TextRecord& t)
{
    constexpr std::wstring_view kTypeName = kKindNames[static_cast<std::size_t>(EntityKind::Text)];
    EntityName name;
    entityNameOf(objectIdAt(*t.id.db, t.id.index), name);
    resbuf* head = newListOfShape(TextShape::shape);
    ListWriter l(head);
    l.name(-1, name).string(0, kTypeName).handle(5, t.handle).spelling(8, t.layer, g_keptLayers);
    addSingleLineGroups(l, t);
    assert(l.done());
    return head;
}

// Every other kind's list.
[[gnu::noinline]] resbuf* listOfAnyKind(const QvDbImpObject& r)
{
    EntityName name;
    entityNameOf(objectIdOf(r), name);
    const ListShape& shape = shapeOf(r.kind);
    resbuf* head = newListOfShape(shape);
    ListWriter l(head);
    l.name(-1, name).string(0, typeNameViewOf(r)).handle(5, r.handle).string(8, nameOf(r.layer));
    switch (r.kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute: addText(l, asTextRecord(r)); break;
    case EntityKind::MText: addMText(l, asMTextRecord(r)); break;
    case EntityKind::RText: {
        const RTextRecord& t = asRTextRecord(r);
        l.point(10, t.position)
            .real(40, t.height)
            .real(50, t.rotation)
            .string(1, t.contents)
            .string(7, nameOf(t.style))
            .point(210, t.normal);
        break;
    }
    case EntityKind::BlockReference: {
        const InsertRecord& b = asInsertRecord(r);
        l.string(2, nameOf(b.block))
            .point(10, inOwnSystem(b.position, b.normal))
            .real(41, b.scale.x)
            .real(42, b.scale.y)
            .real(43, b.scale.z)
            .real(50, b.rotation)
            .shortInt(66, hasLiveAttributes(b) ? 1 : 0)
            .point(210, b.normal);
        break;
    }
    case EntityKind::Line: {
        const LineRecord& ln = asLineRecord(r);
        l.point(10, ln.start).point(11, ln.end).point(210, ln.normal);
        break;
    }
    case EntityKind::Opaque: break;
    }
    assert(l.done());  // the shape lists what each kind writes
    return head;
}

}  // namespace

resbuf* entityList(const QvDbImpObject& r)
{
    if (!r.id.db)
        return nullptr;
    if (r.kind == EntityKind::Text) [[likely]]
        return textList(asTextRecord(r));
    return listOfAnyKind(r);
}

}  // namespace qvsim

namespace {

resbuf* entGet(const EntityName name)
{
    const QvDbImpObject* r = qvsim::resolveEntityName(name);
    if (!r || r->erased)
        return nullptr;
    return qvsim::entityList(*r);
}

// Out of line, so that a call made while no fault is armed saves nothing on the way in.
[[gnu::noinline, gnu::cold]] resbuf* entGetUnderFaults(const EntityName name)
{
    if (qvsim::detail::faultHitActive(qvsim::Fault::EntGet))
        return nullptr;
    return entGet(name);
}

}  // namespace

resbuf* qvdbEntGet(const EntityName name)
{
    if (qvsim::detail::g_faultsActive) [[unlikely]]
        return entGetUnderFaults(name);
    return entGet(name);
}
