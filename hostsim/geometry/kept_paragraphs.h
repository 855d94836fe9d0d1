// The lines of short plain paragraphs, kept for the next time the same paragraph comes.
//
// A drawing's paragraphs bring the same lines back again and again (a unit, a level, a
// label under a number): the lines a plain paragraph of up to 32 characters makes (up to
// four) are kept per thread, in a table of 64 held as 32 pairs (a paragraph goes into
// either of its pair, in place of the one found less lately: two paragraphs a drawing
// brings back in turn whose keys share a slot would otherwise push each other out
// every time), each by everything they were made from:
// the number of the style its words were measured in (WordStyle::id, which stands for
// the font, its generation, the sizes to the bit and the mirror flags), the bits of the
// width it wrapped in, and its characters, compared exactly. Nothing else goes into a
// plain paragraph's lines: it has no options, and every piece is in that one style.
// The layout keeps only paragraphs whose words were all found kept already: one with a
// word met for the first time (a number, a name) seldom comes back, and would take the
// slot of one that does. `Line` is what the layout keeps of a line until it places it
// (trivially copied).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace qvsim {

template <class Line>
class KeptParagraphs {
    // Two characters read as one word, to hash and compare a key in half the steps.
    static std::uint64_t twoAt(const char32_t* c)
    {
        std::uint64_t two;
        std::memcpy(&two, c, sizeof two);
        return two;
    }

public:
    static constexpr std::size_t kLongest = 32, kMostLines = 4;

    // What a paragraph's lines are kept by; `chars` is held only as long as the key.
    struct Key {
        Key(std::uint64_t styleId, double width, std::u32string_view text) : style(styleId), chars(text)
        {
            std::memcpy(&widthBits, &width, sizeof widthBits);
            if (!keepable())
                return;
            // Two characters a step: the key is compared in full, the hash only spreads.
            std::uint64_t h = style * 0x9E3779B97F4A7C15ULL ^ widthBits;
            const char32_t* const c = chars.data();
            const std::size_t n = chars.size();
            std::size_t i = 0;
            for (; i + 2 <= n; i += 2)
                h = (h ^ twoAt(c + i)) * 0x100000001b3ULL;
            if (i < n)
                h = (h ^ c[i]) * 0x100000001b3ULL;
            hash = h;
        }
        bool keepable() const { return !chars.empty() && chars.size() <= kLongest; }

        std::uint64_t style, widthBits = 0;
        std::u32string_view chars;
        std::uint64_t hash = 0;
    };

    struct Lines {
        std::size_t count = 0;
        Line lines[kMostLines];
    };

    // The lines kept for the key, or null; valid until the next keep on this thread.
    static const Lines* find(const Key& key)
    {
        Pair& pair = pairFor(key);
        for (unsigned i = 0; i < 2; ++i) {
            if (holds(pair.entries[i], key)) {
                pair.later = static_cast<unsigned char>(i);
                return &pair.entries[i].lines;
            }
        }
        return nullptr;
    }

    static void keep(const Key& key, const Lines& lines)
    {
        Pair& pair = pairFor(key);
        const unsigned into = pair.later ^ 1u;
        Entry& e = pair.entries[into];
        e.style = key.style;
        e.widthBits = key.widthBits;
        e.length = key.chars.size();
        std::copy(key.chars.begin(), key.chars.end(), e.chars);
        e.lines = lines;
        pair.later = static_cast<unsigned char>(into);
    }

private:
    static_assert(std::is_trivially_copyable_v<Line> && std::is_trivially_destructible_v<Line>);
    struct Entry {
        std::uint64_t style = 0;  // 0: empty (a style's number is above 0)
        std::uint64_t widthBits = 0;
        std::size_t length = 0;
        char32_t chars[kLongest] = {};
        Lines lines;
    };

    struct Pair {
        Entry entries[2];
        unsigned char later = 0;  // the entry found or kept last
    };

    static bool holds(const Entry& e, const Key& key)
    {
        if (e.style != key.style || e.widthBits != key.widthBits || e.length != key.chars.size())
            return false;
        const char32_t* const c = key.chars.data();
        const std::size_t n = key.chars.size();
        std::size_t i = 0;
        for (; i + 2 <= n; i += 2)
            if (twoAt(e.chars + i) != twoAt(c + i))
                return false;
        return i == n || e.chars[i] == c[i];
    }

    static Pair& pairFor(const Key& key)
    {
        // Nothing to destroy when a thread ends.
        thread_local std::array<Pair, 32> pairs;
        return pairs[(key.hash * 0x9E3779B97F4A7C15ULL) >> 59];
    }
};

}  // namespace qvsim
