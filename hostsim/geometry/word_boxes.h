// The boxes of a paragraph's words, kept for the next time the same word comes.
//
// Paragraphs bring the same short words back again and again (a label, a unit, the
// blank between words): the boxes of words of up to eight characters are kept per
// thread, in a table of 256, each by everything it was measured from (the font, its
// generation, the style's sizes to the bit, the mirror flags, the characters), compared
// exactly. A word found there has the box measureCodePoints would give; any other is
// measured and takes its slot.
//
// Error contract: as measureCodePoints.
#pragma once

#include <string_view>

#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/text_measure.h"

namespace qvsim {

TextLineBox measureWord(const Font& font, std::u32string_view chars, const TextLineStyle& style);

}  // namespace qvsim
