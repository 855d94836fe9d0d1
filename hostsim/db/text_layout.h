// Keeping a single-line text's points consistent with its justification.
//
// Left/baseline text is anchored at its position (the alignment point is not used and
// keeps its value). Aligned and fit text span from the position to the alignment point:
// the rotation follows the span, aligned text takes the height and fit text the width
// factor that make the text reach the alignment point. Every other justification is
// anchored at the alignment point, and the position is derived from the text box.
#pragma once

namespace qvsim {

class Database;
class TextRecord;

// Recomputes the dependent point (and, for aligned/fit, height or width factor and
// rotation). `db` gives the style table; null measures with the fallback font.
void settleTextLayout(TextRecord& text, const Database* db);

}  // namespace qvsim
