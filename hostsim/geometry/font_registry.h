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

// Two byte strings compared with no call: words from the front and one ending at the
// last byte, which between them hold every byte.
[[gnu::always_inline]] inline bool sameNameBytes(std::string_view a, const std::string& b)
{
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    const char *p = a.data(), *q = b.data();
    const auto word = [](const char* s) {
        std::uint64_t w;
        std::memcpy(&w, s, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            if (word(p + i) != word(q + i))
                return false;
        return word(p + n - 8) == word(q + n - 8);
    }
    if (n >= 4) {
        std::uint32_t p0, p1, q0, q1;
        std::memcpy(&p0, p, 4);
        std::memcpy(&p1, p + n - 4, 4);
        std::memcpy(&q0, q, 4);
        std::memcpy(&q1, q + n - 4, 4);
        return ((p0 ^ q0) | (p1 ^ q1)) == 0;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != q[i])
            return false;
    return true;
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
