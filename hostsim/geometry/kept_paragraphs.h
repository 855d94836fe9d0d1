// The lines of short plain paragraphs, kept for the next time the same paragraph comes.
//
// A drawing's paragraphs bring the same lines back again and again (a unit, a level, a
// label under a number): the lines a plain paragraph of up to 32 characters makes (up to
// four) are kept per thread, in a table of 64 held as 16 sets of four (a paragraph goes
// into any of its set, in place of the one found least lately: a few paragraphs a
// drawing brings back in turn whose keys share a slot would otherwise push each other
// out every time), each by everything they were made from:
// the number of the style its words were measured in (WordStyle::id, which stands for
// the font, its generation, the sizes to the bit and the mirror flags), the bits of the
// width it wrapped in, and its characters as the contents hold them, compared exactly
// (the same characters give the same code points). Nothing else goes into a plain
// paragraph's lines: it has no options, and every piece is in that one style. The hash
// that picks the pair is the reader's (readPlainParagraph), seeded by seedOf, so that a
// paragraph is looked up with no second pass over its characters.
// The layout keeps only paragraphs met before (metBefore): one met for the first time
// may hold a word that seldom comes back (a number, a name), and would take the slot of
// one that does. `Line` is what the layout keeps of a line until it places it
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
    // Eight bytes of characters read as one word, to compare a key in fewer steps.
    static std::uint64_t wordAt(const wchar_t* c)
    {
        std::uint64_t word;
        std::memcpy(&word, c, sizeof word);
        return word;
    }
    static constexpr std::size_t kPerWord = sizeof(std::uint64_t) / sizeof(wchar_t);

public:
    static constexpr std::size_t kLongest = 32, kMostLines = 4;

    // The seed of the hash of a paragraph's characters in this style and width.
    static std::uint64_t seedOf(std::uint64_t styleId, std::uint64_t widthBits)
    {
        return styleId * 0x9E3779B97F4A7C15ULL ^ widthBits;
    }

    // What a paragraph's lines are kept by; `chars` is held only as long as the key, and
    // `hash` is its characters' hash from seedOf(styleId, widthBits).
    struct Key {
        std::uint64_t style, widthBits;
        std::wstring_view chars;
        std::uint64_t hash;
        bool keepable() const { return !chars.empty() && chars.size() <= kLongest; }
    };

    struct Lines {
        std::size_t count = 0;
        Line lines[kMostLines];
    };

    // The lines kept for the key, or null; valid until the next keep on this thread.
    static const Lines* find(const Key& key)
    {
        Set& set = setFor(key);
        for (Entry& e : set.entries) {
            if (holds(e, key)) {
                e.used = ++set.clock;
                return &e.lines;
            }
        }
        return nullptr;
    }

    static void keep(const Key& key, const Lines& lines)
    {
        Set& set = setFor(key);
        Entry* into = &set.entries[0];
        for (Entry& e : set.entries)
            if (e.used < into->used)
                into = &e;
        Entry& e = *into;
        e.hash = key.hash;
        e.style = key.style;
        e.widthBits = key.widthBits;
        e.length = key.chars.size();
        std::copy(key.chars.begin(), key.chars.end(), e.chars);
        e.lines = lines;
        e.used = ++set.clock;
    }

    // Whether a paragraph of the key's hash was met before on this thread (a layout asks
    // for each it does not find kept, and keeps those met before): noted now if not.
    // Paragraphs of different keys may share a hash, and a note is pushed out by the
    // next one of its slot: it only decides what is kept.
    static bool metBefore(const Key& key)
    {
        thread_local std::array<std::uint64_t, 256> met{};  // nothing to destroy when a thread ends
        std::uint64_t& slot = met[(key.hash * 0x9E3779B97F4A7C15ULL) >> 56];
        const bool was = slot == key.hash;
        slot = key.hash;
        return was;
    }

private:
    static_assert(std::is_trivially_copyable_v<Line> && std::is_trivially_destructible_v<Line>);
    struct Entry {
        std::uint64_t hash = 0;  // the key's, compared first: most entries of a set are not the one looked for
        std::uint64_t style = 0;  // 0: empty (a style's number is above 0)
        std::uint64_t widthBits = 0;
        std::size_t length = 0;
        std::uint64_t used = 0;  // the set's clock when found or kept last
        wchar_t chars[kLongest] = {};
        Lines lines;
    };

    struct Set {
        Entry entries[4];
        std::uint64_t clock = 0;
    };

    static bool holds(const Entry& e, const Key& key)
    {
        if (e.hash != key.hash || e.style != key.style || e.widthBits != key.widthBits || e.length != key.chars.size())
            return false;
        const wchar_t* const c = key.chars.data();
        const std::size_t n = key.chars.size();
        std::size_t i = 0;
        for (; i + kPerWord <= n; i += kPerWord)
            if (wordAt(e.chars + i) != wordAt(c + i))
                return false;
        for (; i < n; ++i)
            if (e.chars[i] != c[i])
                return false;
        return true;
    }

    static Set& setFor(const Key& key)
    {
        // Nothing to destroy when a thread ends.
        thread_local std::array<Set, 16> sets;
        return sets[(key.hash * 0x9E3779B97F4A7C15ULL) >> 60];
    }
};

}  // namespace qvsim
