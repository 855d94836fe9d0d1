// The font the search found last, answered again inline for the same two names; the
// stamp of what text is measured from.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "hostsim/geometry/fonts.h"

namespace qvsim {

namespace detail {

// What the registry found last and for which names; a reset empties it. Every text a
// command measures asks for its style's font, most often the one found just before.
// The host measures on one thread at a time.
struct LastFont {
    const Font* font = nullptr;  // null: nothing found since the last reset
    std::string fontFile, drawingFolder;
};
extern LastFont g_lastFont;
// What fontCacheGeneration answers, read inline.
extern std::uint64_t g_fontGeneration;

// Two byte strings compared: those of 8 to 16 bytes (a font file's name) as a word from
// each end, which between them hold every byte, and empty ones (an unsaved drawing's
// folder) by their length, with no call.
[[gnu::always_inline]] inline bool sameNameBytes(std::string_view a, const std::string& b)
{
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    if (n - 8 <= 8) {
        std::uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a.data(), sizeof a0);
        std::memcpy(&a1, a.data() + n - sizeof a1, sizeof a1);
        std::memcpy(&b0, b.data(), sizeof b0);
        std::memcpy(&b1, b.data() + n - sizeof b1, sizeof b1);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    return n == 0 || std::memcmp(a.data(), b.data(), n) == 0;
}

}  // namespace detail

// The font found last when it was found for these names, byte for byte; else null.
[[gnu::always_inline]] inline const Font* lastFontFound(std::string_view fontFile, std::string_view drawingFolder)
{
    const detail::LastFont& last = detail::g_lastFont;
    return last.font && detail::sameNameBytes(fontFile, last.fontFile) &&
                   detail::sameNameBytes(drawingFolder, last.drawingFolder)
               ? last.font
               : nullptr;
}

// fontCacheGeneration(), with no call.
[[gnu::always_inline]] inline std::uint64_t fontGenerationNow() { return detail::g_fontGeneration; }

// ---- the stamp of what text is measured from ----
// What a measure takes besides the text's own characters and sizes is the fonts and what
// callers find them by and measure with (a drawing's text styles and folder). Work kept
// with the stamp it was done under holds for as long as the stamp is the same, with no
// look-up of names: a paragraph's size is asked for several times in a row.

namespace detail {
// 0 from the moment such an input may have changed until measureStamp is asked again.
extern std::atomic<std::uint64_t> g_measureStamp;
}  // namespace detail

// Never 0, and never given again once it has moved: a reset of the font cache moves it,
// and so does every measureInputsMayChange.
std::uint64_t measureStamp();
// The same inline while it has not moved since it was last asked; 0 when it has, which
// no work was kept under.
[[gnu::always_inline]] inline std::uint64_t measureStampNow()
{
    return detail::g_measureStamp.load(std::memory_order_relaxed);
}
// Called before anything that text is measured from may change. A plain store when the
// stamp is not already 0, and none when it is: the threads of a load call it for every
// look-up in the tables they read.
[[gnu::always_inline]] inline void measureInputsMayChange()
{
    if (detail::g_measureStamp.load(std::memory_order_relaxed) != 0)
        detail::g_measureStamp.store(0, std::memory_order_relaxed);
}

}  // namespace qvsim
