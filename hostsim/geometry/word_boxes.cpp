// The boxes of short words, kept by everything they were measured from.
#include "hostsim/geometry/word_boxes.h"

#include <array>
#include <cstdint>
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

TextLineBox measureWord(const Font& font, std::u32string_view chars, const TextLineStyle& style)
{
    constexpr std::size_t kLongest = 8, kSlots = 256;
    struct Slot {
        const Font* font = nullptr;  // null: empty
        std::uint64_t generation = 0;
        std::uint64_t style[4] = {};  // the bits of the height, width factor, oblique angle and tracking
        bool mirrorX = false, mirrorY = false;
        std::size_t length = 0;
        char32_t chars[kLongest] = {};
        TextLineBox box;
    };
    if (chars.empty() || chars.size() > kLongest)
        return measureCodePoints(font, chars, style);
    const std::uint64_t key[4] = {bitsOf(style.height), bitsOf(style.widthFactor), bitsOf(style.oblique),
                                  bitsOf(style.tracking)};
    std::uint64_t hash = key[0] ^ (key[1] * 31) ^ (key[2] * 131) ^ (key[3] * 1031);
    for (char32_t c : chars)
        hash = (hash ^ c) * 0x100000001b3ULL;
    thread_local std::array<Slot, kSlots> slots;
    Slot& slot = slots[(hash ^ (hash >> 29)) % kSlots];
    const std::uint64_t generation = fontCacheGeneration();
    // Compared field by field: a word is a few characters, too short for a library call.
    bool same = slot.font == &font && slot.generation == generation && slot.length == chars.size() &&
                slot.style[0] == key[0] && slot.style[1] == key[1] && slot.style[2] == key[2] &&
                slot.style[3] == key[3] && slot.mirrorX == style.mirrorX && slot.mirrorY == style.mirrorY;
    for (std::size_t i = 0; same && i < chars.size(); ++i)
        same = slot.chars[i] == chars[i];
    if (same)
        return slot.box;
    slot.box = measureCodePoints(font, chars, style);
    slot.font = &font;
    slot.generation = generation;
    std::copy(std::begin(key), std::end(key), slot.style);
    slot.mirrorX = style.mirrorX;
    slot.mirrorY = style.mirrorY;
    slot.length = chars.size();
    std::copy(chars.begin(), chars.end(), slot.chars);
    return slot.box;
}

}  // namespace qvsim
