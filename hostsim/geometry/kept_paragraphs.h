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
#include <utility>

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
    // `place` is the paragraph's place in its contents (0 for the first), where findAt
    // looks for the lines found here next time.
    static const Lines* find(const Key& key, std::size_t place)
    {
        Set& set = setFor(key.hash);
        for (Entry& e : set.entries) {
            if (holds(e, key)) {
                e.used = ++set.clock;
                guessFor(seedOf(key.style, key.widthBits), place).found(&e);
                return &e.lines;
            }
        }
        return nullptr;
    }

    // find for the paragraph that starts at `chars` (`available` characters up to the end
    // of the contents), at its place in its contents, in the style and width (whose
    // seedOf is `seed`), when it is
    // one of the few whose lines were found last at that place: a drawing brings the same
    // lines back at the same place of its paragraphs (a unit under a number), and those
    // are compared as they are read, with no hash. `endsAfter(length)` says whether the
    // paragraph ends after its first `length` characters, as the reader would end it: it
    // is asked after the last characters are compared, where such lines differ most (a
    // number).
    // Null when none is the paragraph (it is then looked for with find).
    template <class EndsAfter>
    static const Lines* findAt(std::uint64_t style, std::uint64_t widthBits, std::uint64_t seed, std::size_t place,
                               const wchar_t* chars, std::size_t available, const EndsAfter& endsAfter)
    {
        Guess& g = guessFor(seed, place);
        for (std::size_t k = 0; k < kGuesses; ++k) {
            Entry* const e = g.entries[k];
            if (!e)
                break;
            const std::size_t n = e->length;
            if (n > available || (n >= kPerWord && wordAt(e->chars + n - kPerWord) != wordAt(chars + n - kPerWord)) ||
                e->style != style || e->widthBits != widthBits || !endsAfter(n) || !sameChars(e->chars, chars, n))
                continue;
            e->used = ++*e->clock;
            if (k != 0)
                g.foundAt(k);
            return &e->lines;
        }
        return nullptr;
    }

    static void keep(const Key& key, const Lines& lines)
    {
        Set& set = setFor(key.hash);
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
        e.clock = &set.clock;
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
        std::uint64_t* clock = nullptr;  // the set's
        wchar_t chars[kLongest] = {};
        Lines lines;
    };

    struct Set {
        Entry entries[4];
        std::uint64_t clock = 0;
    };

    // The entries whose lines were found at a place, in a style and width, the one found
    // last first; null after the last one.
    static constexpr std::size_t kGuesses = 4;
    struct Guess {
        Entry* entries[kGuesses] = {};

        // Entry k found again: it moves to the front.
        void foundAt(std::size_t k)
        {
            Entry* const e = entries[k];
            for (; k > 0; --k)
                entries[k] = entries[k - 1];
            entries[0] = e;
        }
        void found(Entry* e)
        {
            std::size_t k = 0;
            while (k + 1 < kGuesses && entries[k] != e && entries[k])
                ++k;
            entries[k] = e;
            foundAt(k);
        }
    };

    static bool sameChars(const wchar_t* kept, const wchar_t* c, std::size_t n)
    {
        std::size_t i = 0;
        for (; i + kPerWord <= n; i += kPerWord)
            if (wordAt(kept + i) != wordAt(c + i))
                return false;
        for (; i < n; ++i)
            if (kept[i] != c[i])
                return false;
        return true;
    }

    static bool holds(const Entry& e, const Key& key)
    {
        return e.hash == key.hash && e.style == key.style && e.widthBits == key.widthBits &&
               e.length == key.chars.size() && sameChars(e.chars, key.chars.data(), key.chars.size());
    }

    static Set& setFor(std::uint64_t hash)
    {
        // Nothing to destroy when a thread ends.
        thread_local std::array<Set, 16> sets;
        return sets[(hash * 0x9E3779B97F4A7C15ULL) >> 60];
    }

    // `seed` is seedOf(style, width bits).
    static Guess& guessFor(std::uint64_t seed, std::size_t place)
    {
        // Entries live as long as the thread's sets; a guess is checked in full before it answers.
        thread_local std::array<Guess, 64> guesses;
        return guesses[((seed + place) * 0x9E3779B97F4A7C15ULL) >> 58];
    }
};

}  // namespace qvsim
