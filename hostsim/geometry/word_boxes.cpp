// The boxes of short words, kept by everything they were measured from.
#include "hostsim/geometry/word_boxes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qvsim {
namespace {

std::uint64_t bitsOf(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace

WordStyle::WordStyle(const Font& f, const TextLineStyle& s)
    : font(&f), style(s), generation(fontCacheGeneration()),
      bits{bitsOf(s.height), bitsOf(s.widthFactor), bitsOf(s.oblique), bitsOf(s.tracking)},
      mirrors((s.mirrorX ? 1u : 0u) | (s.mirrorY ? 2u : 0u)),
      seed(bits[0] ^ (bits[1] * 31) ^ (bits[2] * 131) ^ (bits[3] * 1031))
{
}

TextLineBox measureWord(const WordStyle& style, std::u32string_view chars)
{
    constexpr std::size_t kLongest = 8, kSlots = 256;
    struct Slot {
        const Font* font = nullptr;  // null: empty
        std::uint64_t generation = 0;
        std::uint64_t style[4] = {};  // WordStyle::bits
        unsigned mirrors = 0;
        std::size_t length = 0;
        char32_t chars[kLongest] = {};
        TextLineBox box;
    };
    if (chars.empty() || chars.size() > kLongest)
        return measureCodePoints(*style.font, chars, style.style);
    std::uint64_t hash = style.seed;
    for (char32_t c : chars)
        hash = (hash ^ c) * 0x100000001b3ULL;
    thread_local std::array<Slot, kSlots> slots;
    Slot& slot = slots[(hash ^ (hash >> 29)) % kSlots];
    // Compared field by field: a word is a few characters, too short for a library call.
    bool same = slot.font == style.font && slot.generation == style.generation && slot.length == chars.size() &&
                slot.style[0] == style.bits[0] && slot.style[1] == style.bits[1] && slot.style[2] == style.bits[2] &&
                slot.style[3] == style.bits[3] && slot.mirrors == style.mirrors;
    for (std::size_t i = 0; same && i < chars.size(); ++i)
        same = slot.chars[i] == chars[i];
    if (same)
        return slot.box;
    slot.box = measureCodePoints(*style.font, chars, style.style);
    slot.font = style.font;
    slot.generation = style.generation;
    std::copy(std::begin(style.bits), std::end(style.bits), slot.style);
    slot.mirrors = style.mirrors;
    slot.length = chars.size();
    std::copy(chars.begin(), chars.end(), slot.chars);
    return slot.box;
}

TextLineBox measureWord(const Font& font, std::u32string_view chars, const TextLineStyle& style)
{
    return measureWord(WordStyle(font, style), chars);
}

}  // namespace qvsim
