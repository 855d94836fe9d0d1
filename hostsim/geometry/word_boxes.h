// The boxes of a paragraph's words, kept for the next time the same word comes.
//
// Paragraphs bring the same short words back again and again (a label, a unit, the
// blank between words): the boxes of words of up to eight characters are kept per
// thread, in a table of 256, each by everything it was measured from (the font, its
// generation, the style's sizes to the bit, the mirror flags, the characters), compared
// exactly: the characters one by one, the rest as the number of a WordStyle. A word
// found there has the box measureCodePoints would give; any other is measured and
// takes its slot.
//
// Error contract: as measureCodePoints.
#pragma once

#include <cstdint>
#include <string_view>

#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/text_measure.h"

namespace qvsim {

// The part of a word's key that its font and style give, worked out once for the words
// of one format (a paragraph's pieces mostly share theirs): a number this thread gives
// to that font, its generation, the style's sizes to the bit and its mirror flags, and
// to nothing else, ever. Make it where the words are measured: it holds the font
// cache's generation of when it was made.
struct WordStyle {
    WordStyle(const Font& font, const TextLineStyle& style);

    const Font* font;
    MeasuringStyle measuring;  // made ready once for the style, kept with its number
    std::uint64_t id;  // above 0
};

TextLineBox measureWord(const WordStyle& style, std::u32string_view chars);
TextLineBox measureWord(const Font& font, std::u32string_view chars, const TextLineStyle& style);

}  // namespace qvsim
