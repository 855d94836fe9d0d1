// Reading paragraph text's contents: inline format codes into paragraphs of pieces.
//
// Codes: \P (and a line feed) ends a paragraph, \N (column break) too; \~ is a
// non-breaking space; \\ \{ \} are the literal characters; braces group and draw
// nothing; \L \l \O \o \K \k toggle lines and draw nothing; \H \W \Q \T \A \C \c \F \f
// \p take an argument up to ';' and draw nothing; \S top/bottom; (also # and ^ as the
// separator) is a stack; \U+XXXX is the character with that code. A tab is a space.
// Any other backslash sequence is drawn as written.
//
// Error contract: never fails; a code cut off by the end of the contents ends there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

struct MTextPiece {
    enum class Kind { Text, Space, Stack };
    Kind kind = Kind::Text;
    std::u32string text;         // Text: characters without breaks; Space: blanks that may break
    std::u32string top, bottom;  // Stack: its two parts
};
using MTextParagraph = std::vector<MTextPiece>;

// One paragraph for contents without breaks; an empty paragraph for each empty one.
std::vector<MTextParagraph> parseMTextContents(std::wstring_view contents);

}  // namespace qvsim
