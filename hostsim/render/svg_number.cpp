// Fixed-decimal number text through std::to_chars, which does not depend on the locale.
#include "hostsim/render/svg_number.h"

#include <charconv>
#include <cmath>

namespace qvsim {

void appendSvgNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, kSvgDecimals);
    if (ec != std::errc()) {  // beyond any picture's size; keep the output well formed
        out += '0';
        return;
    }
    char* last = end;
    while (last > buf && last[-1] == '0')
        --last;
    if (last > buf && last[-1] == '.')
        --last;
    std::string_view text(buf, static_cast<std::size_t>(last - buf));
    if (text == "-0" || text.empty())
        text = "0";
    out += text;
}

std::string svgNumber(double value)
{
    std::string s;
    appendSvgNumber(s, value);
    return s;
}

}  // namespace qvsim
