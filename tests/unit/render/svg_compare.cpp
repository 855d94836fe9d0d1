// Splitting SVG text into numbers and the text between them, compared piece by piece.
#include "svg_compare.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace render_test {
namespace {

// Cuts both texts into a row of pieces, each a number or the text between two numbers, then walks
// the rows side by side. Numbers may differ by the tolerance, text must match exactly, and the
// first mismatch ends the walk. Pieces view the caller's text, so it must outlive them.
struct Piece {
    bool isNumber = false;
    std::string_view text;
    double value = 0.0;
    std::size_t line = 1;
};

bool startsNumber(std::string_view s, std::size_t i)
{
    const auto digit = [&](std::size_t k) { return k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])); };
    if (digit(i))
        return true;
    // A sign or point counts only with a digit behind it: "-5", ".5" and "-.5" start numbers, a
    // lone "-" is text.
    if (s[i] == '-' || s[i] == '.')
        return digit(i + 1) || (s[i] == '-' && i + 2 < s.size() && s[i + 1] == '.' && digit(i + 2));
    return false;
}

std::vector<Piece> split(std::string_view s)
{
    std::vector<Piece> pieces;
    std::size_t line = 1, i = 0, textStart = 0;
    // Newlines within the text are already counted here, so a text piece carries the line it ends
    // on.
    auto flushText = [&](std::size_t end) {
        if (end > textStart)
            pieces.push_back({false, s.substr(textStart, end - textStart), 0.0, line});
    };
    while (i < s.size()) {
        // A number starts anywhere but inside another number ("M12.5" is M and 12.5).
        const bool boundary = i == 0 || !(std::isdigit(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '.');
        // In "3-4" the minus follows a digit, so it stays text and the pieces are 3, "-" and 4.
        if (boundary && startsNumber(s, i)) {
            flushText(i);
            std::size_t j = i + 1;
            while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.'))
                ++j;
            const std::string number(s.substr(i, j - i));
            pieces.push_back({true, s.substr(i, j - i), std::strtod(number.c_str(), nullptr), line});
            i = textStart = j;
            continue;
        }
        if (s[i] == '\n')
            ++line;
        ++i;
    }
    flushText(s.size());
    return pieces;
}

std::string shorten(std::string_view s) { return std::string(s.substr(0, 80)); }

}  // namespace

bool sameAfterRounding(std::string_view a, std::string_view b, double tolerance, std::string& difference)
{
    const std::vector<Piece> pa = split(a), pb = split(b);
    const std::size_t n = std::min(pa.size(), pb.size());
    for (std::size_t k = 0; k < n; ++k) {
        const Piece &x = pa[k], &y = pb[k];
        const bool same = x.isNumber && y.isNumber ? std::fabs(x.value - y.value) <= tolerance
                                                   : !x.isNumber && !y.isNumber && x.text == y.text;
        if (!same) {
            difference = "line " + std::to_string(x.line) + ": \"" + shorten(x.text) + "\" against line " +
                         std::to_string(y.line) + ": \"" + shorten(y.text) + "\"";
            return false;
        }
    }
    // All shared pieces agree by now, so the longer row has a piece at index n to name.
    if (pa.size() != pb.size()) {
        difference = pa.size() > pb.size() ? "the first has more after line " + std::to_string(pa[n].line)
                                           : "the second has more after line " + std::to_string(pb[n].line);
        return false;
    }
    return true;
}

}  // namespace render_test
