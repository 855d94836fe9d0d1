// The font the search found last, answered again inline for the same two names.
#pragma once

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

}  // namespace qvsim
