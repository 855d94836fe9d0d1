// The paragraph styles kept under the measure stamp, and the serials they are given.
#include "hostsim/db/paragraph_styles.h"

#include <bit>
#include <string_view>

#include "hostsim/db/text_metrics.h"

namespace qvsim {

namespace detail {
ParagraphStyleSlot g_paragraphStyleSlots[kParagraphStyleSlots];
}  // namespace detail

namespace {

using detail::g_paragraphStyleSlots;
using detail::kParagraphStyleSlots;
using detail::ParagraphStyleSlot;

// Serials are counted from 1, each times the slots plus its place; the count of the
// first one given in the font cache's current generation tells the serials of earlier
// generations, whose fonts are gone.
struct Serials {
    std::uint64_t given = 0;
    std::uint64_t generation = 0;  // of firstOfGeneration; font generations start at 1
    std::uint64_t firstOfGeneration = 1;
    std::size_t nextPlace = 0;
};
Serials g_serials;

std::uint64_t firstCountOfThisGeneration()
{
    Serials& s = g_serials;
    if (s.generation != fontGenerationNow()) {
        s.generation = fontGenerationNow();
        s.firstOfGeneration = s.given + 1;
    }
    return s.firstOfGeneration;
}

std::uint64_t newSerial(std::size_t place)
{
    firstCountOfThisGeneration();
    return ++g_serials.given * kParagraphStyleSlots + place;
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// True when the search keeps the font it gave for these names (it is then the font found
// last for them); false for a stand-in given this time only.
bool fontIsKept(const TextStyle* style, const Database* db, const Font& font)
{
    const std::string_view file = style ? std::string_view(style->font) : std::string_view();
    const std::string_view folder = db ? std::string_view(db->folder.str()) : std::string_view();
    return lastFontFound(file, folder) == &font;
}

// The slot for a style found for the first time under this stamp: one that holds nothing
// under it, else the next in turn.
ParagraphStyleSlot& freeSlot(std::uint64_t stamp)
{
    for (ParagraphStyleSlot& slot : g_paragraphStyleSlots)
        if (slot.stamp != stamp)
            return slot;
    return g_paragraphStyleSlots[g_serials.nextPlace++ % kParagraphStyleSlots];
}

}  // namespace

bool servedInThisFontGeneration(std::uint64_t serial)
{
    return serial / kParagraphStyleSlots >= firstCountOfThisGeneration();
}

ParagraphStyle paragraphStyleOf(NameRef name, const Database* db)
{
    const std::uint64_t stamp = measureStamp();
    ParagraphStyleSlot* before = nullptr;
    for (ParagraphStyleSlot& slot : g_paragraphStyleSlots)
        if (slot.stamp != 0 && slot.db == db && slot.name == name) {
            // A reset of the font cache moves the stamp: the font is of this generation.
            if (slot.stamp == stamp)
                return slot.style;
            before = &slot;
            break;
        }
    const TextStyle* style = db ? db->styleOf(name) : nullptr;
    const Font& font = lineFontOfStyle(style, db);
    ParagraphStyle found{&font, style ? style->widthFactor : 1.0, style ? style->oblique : 0.0, 0};
    if (!fontIsKept(style, db, font)) {
        found.serial = newSerial(0);  // held by no slot
        return found;
    }
    const std::uint64_t generation = fontGenerationNow();
    if (before && before->fontGeneration == generation && before->style.font == found.font &&
        sameBits(before->style.widthFactor, found.widthFactor) && sameBits(before->style.oblique, found.oblique)) {
        before->stamp = stamp;  // the memos stamped with its serial hold still
        return before->style;
    }
    ParagraphStyleSlot& slot = before ? *before : freeSlot(stamp);
    found.serial = newSerial(static_cast<std::size_t>(&slot - g_paragraphStyleSlots));
    slot = {db, name, stamp, generation, found};
    return found;
}

}  // namespace qvsim
