// Which drawing-file members each entity kind has.
#include "hostsim/files/drawing_fields.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace qvsim {

namespace {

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
    }
    return kCommon;
}

const std::unordered_map<std::string_view, int>& fieldIndex()
{
    static const auto* index = [] {
        auto* m = new std::unordered_map<std::string_view, int>;
        for (int f = 0; f < kFieldCount; ++f)
            m->emplace(kFieldNames[f], f);
        return m;
    }();
    return *index;
}

}  // namespace

int topField(std::string_view key)
{
    for (int f = 0; f < kTopCount; ++f)
        if (key == kTopNames[f])
            return f;
    return -1;
}

int entityField(std::string_view key, EntityKind kind)
{
    const auto& index = fieldIndex();
    auto it = index.find(key);
    if (it == index.end() || !(fieldsOf(kind) & bit(it->second)))
        return -1;
    return it->second;
}

bool entityKindOfName(std::string_view name, EntityKind& kind)
{
    static constexpr EntityKind kinds[] = {EntityKind::Text,   EntityKind::AttributeDefinition,
                                           EntityKind::Attribute, EntityKind::MText,
                                           EntityKind::RText,  EntityKind::BlockReference,
                                           EntityKind::Line};
    for (EntityKind k : kinds) {
        const std::wstring_view n = kindName(k);
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin()))
            return (kind = k), true;
    }
    return false;
}

}  // namespace qvsim
