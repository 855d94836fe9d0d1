// Which drawing-file members each entity kind has.
#include "hostsim/files/drawing_fields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace qvsim {

namespace {

// Answers which fields a drawing entity or table entry may have, and in what order an entity's
// fields are written. A kind's fields are one bit each in a 64-bit mask, so membership is a single
// test. An entity member's name becomes a field number through a hash table built on first use,
// and entityField joins the two steps. Field names match exactly, case included, and a lookup
// without a match gives -1, to be tested before the number serves as an index or a shift.
// hostFieldOrder lists fields per kind on its own, so a field added to a mask must be added there
// too.
constexpr std::uint64_t bit(int f) { return std::uint64_t{1} << f; }

constexpr std::uint64_t kCommon = bit(kType) | bit(kHandle) | bit(kLayer) | bit(kNormal) | bit(kAnnotative);
constexpr std::uint64_t kTextFields = kCommon | bit(kText) | bit(kStyle) | bit(kPosition) | bit(kAlignmentPoint) |
                                      bit(kHeight) | bit(kRotation) | bit(kWidthFactor) | bit(kOblique) |
                                      bit(kHorizontalMode) | bit(kVerticalMode) | bit(kThickness) |
                                      bit(kMirroredInX) | bit(kMirroredInY);

std::uint64_t fieldsOf(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Text: return kTextFields;
    case EntityKind::AttributeDefinition: return kTextFields | bit(kTag) | bit(kPrompt);
    case EntityKind::Attribute: return kTextFields | bit(kTag);
    case EntityKind::MText:
        return kCommon | bit(kContents) | bit(kStyle) | bit(kLocation) | bit(kDirection) | bit(kAttachment) |
               bit(kWidth) | bit(kTextHeight) | bit(kLineSpacingFactor);
    case EntityKind::RText:
        return kCommon | bit(kContents) | bit(kStyle) | bit(kPosition) | bit(kHeight) | bit(kRotation);
    case EntityKind::BlockReference:
        return kCommon | bit(kBlock) | bit(kPosition) | bit(kScale) | bit(kRotation) | bit(kAttributes);
    case EntityKind::Line: return kCommon | bit(kStart) | bit(kEnd);
    case EntityKind::Opaque: return bit(kType) | bit(kHandle) | bit(kLayer);  // the rest is kept as read
    }
    // Reached by a kind without a case above: it has the five common fields and no others.
    return kCommon;
}

// Every member of every entity is looked up here: a small open-addressing table over
// the names, by their length and end characters, one string compare per hit.
class FieldIndex {
public:
    // Names go in by field number, and one whose slot is taken moves to the next free slot. "tag"
    // and "textHeight" both hash to 62; "tag" comes first and stays there, "textHeight" lands in
    // 63.
    FieldIndex()
    {
        m_slots.fill(-1);
        for (int f = 0; f < kFieldCount; ++f) {
            m_names[static_cast<std::size_t>(f)] = kFieldNames[f];
            std::size_t i = slotOf(m_names[static_cast<std::size_t>(f)]);
            while (m_slots[i] >= 0)
                i = (i + 1) % kSlots;
            m_slots[i] = static_cast<std::int8_t>(f);
        }
    }
    int find(std::string_view key) const
    {
        if (key.empty())
            return -1;
        // The probe has no bound of its own: it ends at an empty slot, which exists because 32
        // names fill 128 slots. Wrapping matches the constructor's, so a displaced name is met
        // before a gap.
        for (std::size_t i = slotOf(key);; i = (i + 1) % kSlots) {
            const int f = m_slots[i];
            if (f < 0)
                return -1;
            if (key == m_names[static_cast<std::size_t>(f)])
                return f;
        }
    }

private:
    static constexpr std::size_t kSlots = 128;  // well above twice the field count
    // Needs a key of at least one character, which find() checks first. "text" gives 4*31 + 116*7
    // + 116*3 = 1284, and modulo 128 that is slot 4.
    static std::size_t slotOf(std::string_view k)
    {
        const auto first = static_cast<unsigned char>(k.front()), last = static_cast<unsigned char>(k.back());
        return (k.size() * 31 + first * 7 + last * 3) % kSlots;
    }
    std::array<std::int8_t, kSlots> m_slots{};
    std::array<std::string_view, kFieldCount> m_names{};
};

// A function's static is built once even when several threads call first, and the index is
// constant afterwards, so lookups need no lock.
const FieldIndex& fieldIndex()
{
    static const FieldIndex index;
    return index;
}

}  // namespace

int topField(std::string_view key)
{
    for (int f = 0; f < kTopCount; ++f)
        if (key == kTopNames[f])
            return f;
    return -1;
}

int anyEntityField(std::string_view key) { return fieldIndex().find(key); }

// The sign is tested first because shifting by -1 is undefined; the -1 of a failed lookup can
// therefore be passed straight in.
bool kindHasField(EntityKind kind, int field) { return field >= 0 && (fieldsOf(kind) & bit(field)) != 0; }

// A known name is not enough: "tag" is field 6, but a Line's mask lacks that bit, so the answer is
// -1.
int entityField(std::string_view key, EntityKind kind)
{
    const int f = anyEntityField(key);
    return kindHasField(kind, f) ? f : -1;
}

// No path adds a field twice, so `out` cannot overflow: the longest, an attribute definition with
// thickness and both mirrors, takes 20 of the 32 places. A plain text with none of these takes 15.
std::size_t hostFieldOrder(const QvDbImpObject& r, std::uint8_t (&out)[kFieldCount])
{
    std::size_t n = 0;
    auto add = [&](std::initializer_list<int> fields) {
        for (int f : fields)
            out[n++] = static_cast<std::uint8_t>(f);
    };
    add({kType, kHandle, kLayer});
    if (r.kind == EntityKind::Opaque)
        return n;
    add({kNormal, kAnnotative});
    switch (r.kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute: {
        const TextRecord& t = asTextRecord(r);
        add({kText});
        if (t.kind != EntityKind::Text)
            add({kTag});
        if (t.kind == EntityKind::AttributeDefinition)
            add({kPrompt});
        add({kStyle, kPosition, kAlignmentPoint, kHeight, kRotation, kWidthFactor, kOblique, kHorizontalMode,
             kVerticalMode});
        // An exact comparison: a tiny or negative thickness is still written, and just zero is
        // left out.
        if (t.thickness != 0.0)
            add({kThickness});
        if (t.mirrorX)
            add({kMirroredInX});
        if (t.mirrorY)
            add({kMirroredInY});
        break;
    }
    case EntityKind::MText:
        add({kContents, kStyle, kLocation, kDirection, kAttachment, kWidth, kTextHeight, kLineSpacingFactor});
        break;
    case EntityKind::RText: add({kContents, kStyle, kPosition, kHeight, kRotation}); break;
    case EntityKind::BlockReference: add({kBlock, kPosition, kScale, kRotation, kAttributes}); break;
    case EntityKind::Line: add({kStart, kEnd}); break;
    default: break;
    }
    return n;
}

bool isRealField(int field)
{
    switch (field) {
    case kNormal: case kPosition: case kLocation: case kAlignmentPoint: case kDirection: case kWidth:
    case kHeight: case kTextHeight: case kLineSpacingFactor: case kRotation: case kWidthFactor: case kOblique:
    case kThickness: case kScale: case kStart: case kEnd:
        return true;
    default: return false;
    }
}

// With both flags false the entry has a name and "locked" alone. `style` is tested before `block`,
// so it decides if both are set.
int tableField(std::string_view key, bool style, bool block)
{
    if (key == "name")
        return kTableName;
    if (!style && !block)
        return key == "locked" ? kTableLocked : -1;
    if (style) {
        for (int f : {kTableFont, kTableWidthFactor, kTableOblique})
            if (key == kTableFieldNames[f])
                return f;
        return -1;
    }
    return key == "base" ? kTableBase : key == "entities" ? kTableEntities : -1;
}

bool entityKindOfName(std::string_view name, EntityKind& kind)
{
    static constexpr EntityKind kinds[] = {EntityKind::Text,   EntityKind::AttributeDefinition,
                                           EntityKind::Attribute, EntityKind::MText,
                                           EntityKind::RText,  EntityKind::BlockReference,
                                           EntityKind::Line};
    // The sizes are compared first because std::equal takes its length from the wide name and
    // would read past a shorter `name`. Opaque is not among the kinds tried, and `kind` keeps its
    // value when nothing matches.
    for (EntityKind k : kinds) {
        const std::wstring_view n = kindName(k);
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin()))
            return (kind = k), true;
    }
    return false;
}

}  // namespace qvsim
