// Deterministic drawings with N text objects for the benchmarks: every text kind the
// commands meet, in the proportions of a labelled plan.
//
// The same count always gives the same file, byte for byte. The text objects repeat
// in cycles of 40:
//   25 TEXT       the 15 justifications in turn, four rotations, two styles (one with
//                 a width factor and an oblique angle), some with "%%" codes
//    4 ATTRIB     two block references of block TAG with two attributes each
//    2 ATTDEF     loose attribute definitions in model space
//    8 MTEXT      three lines each, the 9 attachments in turn, every other one wrapped
//    1 RTEXT
// plus one LINE per cycle. Every 6th text object is annotative; every 25th lies on
// the locked layer LOCKED (block references too, with their attributes).
//
// Errors: none; a count of 0 gives a drawing with the tables and no entities.
#pragma once

#include <cstddef>
#include <string>

namespace qvbench {

// What a generated drawing holds, by kind.
struct DrawingCounts {
    std::size_t texts = 0;        // TEXT + ATTDEF + ATTRIB + MTEXT + RTEXT
    std::size_t singleLine = 0;   // TEXT, ATTDEF, ATTRIB
    std::size_t mtexts = 0;
    std::size_t rtexts = 0;
    std::size_t inserts = 0;
    std::size_t lines = 0;
    std::size_t onLockedLayer = 0;  // text objects on LOCKED
    std::size_t annotative = 0;     // text objects marked annotative
};

// What the text objects are: the plan's mix above, or only its TEXT (the same 15
// justifications, rotations and styles) or only its MTEXT, for the cost of one kind.
enum class DrawingMix { Plan, TextOnly, MTextOnly };

// The drawing file (JSON, UTF-8) with `textCount` text objects.
std::string generateDrawing(std::size_t textCount, DrawingCounts* counts = nullptr,
                            DrawingMix mix = DrawingMix::Plan);

}  // namespace qvbench
