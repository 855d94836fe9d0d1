// What a paragraph's measure takes from its style (font, width factor, oblique angle),
// found once per style and measure stamp and numbered, so that a size memo holds that
// number instead of the names the font was found by.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsim/db/database.h"
#include "hostsim/geometry/font_registry.h"
#include "hostsim/geometry/fonts.h"

namespace qvsim {

struct ParagraphStyle {
    const Font* font = nullptr;
    double widthFactor = 1.0, oblique = 0.0;
    // Given once, never 0: a size memo stamped with it was measured in this font, in its
    // font cache generation, and with these two factors, or found to hold for them.
    std::uint64_t serial = 0;
};

namespace detail {

// The style a paragraph of `db` naming `name` had under the measure stamp `stamp`.
struct ParagraphStyleSlot {
    const Database* db = nullptr;
    NameRef name = nullptr;
    std::uint64_t stamp = 0;  // 0: empty (no stamp is 0)
    std::uint64_t fontGeneration = 0;
    ParagraphStyle style;
};

// A serial's last two bits are its slot's place. The host measures on one thread at a
// time (as the font search does).
inline constexpr std::size_t kParagraphStyleSlots = 4;
extern ParagraphStyleSlot g_paragraphStyleSlots[kParagraphStyleSlots];

}  // namespace detail

// True when `serial` is the style that a paragraph of `db` naming `name` has now, with no
// look-up: its slot holds it under the measure stamp that has not moved since.
[[gnu::always_inline]] inline bool isParagraphStyleNow(std::uint64_t serial, NameRef name, const Database* db)
{
    const detail::ParagraphStyleSlot& slot = detail::g_paragraphStyleSlots[serial % detail::kParagraphStyleSlots];
    return slot.style.serial == serial && slot.stamp == measureStampNow() && slot.db == db && slot.name == name;
}

// The style kept for a paragraph of `db` naming `name` under the stamp as it is now; null
// when none is (paragraphStyleOf then finds it).
[[gnu::always_inline]] inline const ParagraphStyle* keptParagraphStyle(NameRef name, const Database* db)
{
    const std::uint64_t stamp = measureStampNow();
    if (stamp != 0)
        for (const detail::ParagraphStyleSlot& slot : detail::g_paragraphStyleSlots)
            if (slot.stamp == stamp && slot.db == db && slot.name == name)
                return &slot.style;
    return nullptr;
}

// The style of a paragraph of `db` (null: none, the default font) that names `name`: as
// kept under the stamp, else looked up (db->styleOf, then its font). A style found again
// after the stamp moved keeps its serial when it is the same to the bit. A font the search
// gave for this time only (a cause that may pass) is not kept: each call looks it up again,
// as the font search asks, under a serial of its own.
ParagraphStyle paragraphStyleOf(NameRef name, const Database* db);

// True when a memo stamped with `serial` was measured in the font cache's current
// generation (its font pointer is then the font it was measured in).
bool servedInThisFontGeneration(std::uint64_t serial);

}  // namespace qvsim
