// The boxes of short words, kept by everything they were measured from.
#include "hostsim/geometry/word_boxes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hostsim/geometry/font_registry.h"

namespace qvsim {
namespace {

std::uint64_t bitsOf(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace

WordStyle::WordStyle(const Font& f, const TextLineStyle& s) : font(&f), id(0)
{
    // The styles met last on this thread, with their numbers: a number is given once and
    // never again, so a word kept under one answers for that style alone.
    struct Known {
        const Font* font = nullptr;  // null: empty
        std::uint64_t generation = 0;
        std::uint64_t bits[4] = {};  // of the height, width factor, oblique angle and tracking
        unsigned mirrors = 0;
        MeasuringStyle measuring;
        std::uint64_t id = 0;
    };
    struct Numbers {
        std::array<Known, 8> known;
        // The entries found last and the one before, looked at first: paragraphs mostly
        // come in a style or two, in turn.
        std::size_t found = 0, before = 0;
        std::size_t next = 0;  // the entry to reuse
        std::uint64_t last = 0;
    };
    thread_local Numbers numbers;
    const std::uint64_t generation = fontGenerationNow();
    const std::uint64_t bits[4] = {bitsOf(s.height), bitsOf(s.widthFactor), bitsOf(s.oblique), bitsOf(s.tracking)};
    const unsigned mirrors = (s.mirrorX ? 1u : 0u) | (s.mirrorY ? 2u : 0u);
    const auto holds = [&](const Known& k) {
        return k.font == &f && k.bits[0] == bits[0] && k.bits[1] == bits[1] && k.bits[2] == bits[2] &&
               k.bits[3] == bits[3] && k.mirrors == mirrors && k.generation == generation;
    };
    if (!holds(numbers.known[numbers.found])) {
        std::size_t i = numbers.before;
        if (!holds(numbers.known[i])) {
            i = 0;
            while (i < numbers.known.size() && !holds(numbers.known[i]))
                ++i;
            if (i == numbers.known.size()) {
                i = numbers.next;
                numbers.next = (numbers.next + 1) % numbers.known.size();
                numbers.known[i] = Known{&f,       generation, {bits[0], bits[1], bits[2], bits[3]},
                                         mirrors,  MeasuringStyle(f, s), ++numbers.last};
            }
        }
        numbers.before = numbers.found;
        numbers.found = i;
    }
    const Known& known = numbers.known[numbers.found];
    id = known.id;
    measuring = known.measuring;
}

namespace {

constexpr std::size_t kLongest = 8, kSlots = 256;  // a slot's number is a hash's top 8 bits
struct Slot {
    std::uint64_t style = 0;  // WordStyle::id, 0: empty
    std::size_t length = 0;
    char32_t chars[kLongest] = {};
    TextLineBox box;
};

[[gnu::noinline]] TextLineBox measureInto(Slot& slot, const WordStyle& style, std::u32string_view chars)
{
    slot.box = measureCodePoints(style.measuring, chars);
    slot.style = style.id;
    slot.length = chars.size();
    std::copy(chars.begin(), chars.end(), slot.chars);
    return slot.box;
}

}  // namespace

TextLineBox measureWord(const WordStyle& style, std::u32string_view chars)
{
    if (chars.empty() || chars.size() > kLongest) {
        return measureCodePoints(style.measuring, chars);
    }
    std::uint64_t hash = style.id * 0x9E3779B97F4A7C15ULL;
    for (char32_t c : chars)
        hash = (hash ^ c) * 0x100000001b3ULL;
    thread_local std::array<Slot, kSlots> slots;
    // The top bits of a multiply, which every character's bits reach.
    Slot& slot = slots[(hash * 0x9E3779B97F4A7C15ULL) >> 56];
    // Compared field by field: a word is a few characters, too short for a library call.
    bool same = slot.style == style.id && slot.length == chars.size();
    for (std::size_t i = 0; same && i < chars.size(); ++i)
        same = slot.chars[i] == chars[i];
    if (same)
        return slot.box;
    return measureInto(slot, style, chars);
}

TextLineBox measureWord(const Font& font, std::u32string_view chars, const TextLineStyle& style)
{
    return measureWord(WordStyle(font, style), chars);
}

}  // namespace qvsim
