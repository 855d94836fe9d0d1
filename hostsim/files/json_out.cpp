// Indented JSON into a buffer, numbers by std::to_chars.
#include "hostsim/files/json_out.h"

#include <charconv>
#include <cmath>

#include "hostsim/base/utf8.h"

namespace qvsim {

void JsonOut::value()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_open.empty() && !m_open.back().object && m_open.back().count++ > 0)
        m_out += ", ";
}

void JsonOut::endObject()
{
    const bool any = m_open.back().count > 0;
    m_open.pop_back();
    if (any) {
        m_out += '\n';
        indent(m_open.size());
    }
    m_out += '}';
}

void JsonOut::key(std::string_view utf8Key)
{
    Open& o = m_open.back();
    if (o.count++ > 0)
        m_out += ',';
    m_out += '\n';
    indent(m_open.size());
    m_afterKey = false;
    utf8(utf8Key);
    m_out += ": ";
    m_afterKey = true;
}

void JsonOut::plainKey(std::string_view ascii)
{
    Open& o = m_open.back();
    if (o.count++ > 0)
        m_out += ',';
    m_out += '\n';
    indent(m_open.size());
    m_out += '"';
    m_out += ascii;
    m_out += "\": ";
    m_afterKey = true;
}

bool JsonOut::number(double v, bool asInteger)
{
    value();
    const bool finite = std::isfinite(v);
    if (!finite)
        v = 0.0;
    char buf[32];
    // A whole number a double holds exactly is written with its digits, as an integer
    // where the file had one, otherwise as a real ("6000.0"): the fewest significant
    // digits, in the form a person reads in a drawing.
    constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53
    if (v == std::trunc(v) && std::fabs(v) <= kLargestExactInteger) {
        if (v == 0.0 && std::signbit(v)) {
            m_out += "-0.0";
            return finite;
        }
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v));
        m_out.append(buf, r.ptr);
        if (!asInteger)
            m_out += ".0";
        return finite;
    }
    // The shortest text that reads back as the same double. A number that is not whole
    // always has a point or an exponent; a whole one past 2^53 gets ".0", unless its
    // exponent form is as short.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    const std::string_view plain(buf, static_cast<std::size_t>(r.ptr - buf));
    if (plain.find_first_of(".e") != std::string_view::npos) {
        m_out += plain;
        return finite;
    }
    char sci[32];
    const auto e = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    if (static_cast<std::size_t>(e.ptr - sci) <= plain.size() + 2) {
        m_out.append(sci, e.ptr);
        return finite;
    }
    m_out += plain;
    m_out += ".0";
    return finite;
}

void JsonOut::integer(std::int64_t v)
{
    value();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, r.ptr);
}

void JsonOut::escaped(char32_t c)
{
    switch (c) {
    case '"': m_out += "\\\""; return;
    case '\\': m_out += "\\\\"; return;
    case '\n': m_out += "\\n"; return;
    case '\r': m_out += "\\r"; return;
    case '\t': m_out += "\\t"; return;
    case '\b': m_out += "\\b"; return;
    case '\f': m_out += "\\f"; return;
    default: break;
    }
    if (c < 0x20) {
        static const char hex[] = "0123456789ABCDEF";
        m_out += "\\u00";
        m_out += hex[c >> 4];
        m_out += hex[c & 0xF];
        return;
    }
    qvwin::utf8_detail::appendUtf8(m_out, c);
}

void JsonOut::string(std::wstring_view text)
{
    value();
    m_out += '"';
    namespace codec = qvwin::utf8_detail;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = codec::codePointAt(text, i);
        // No surrogate or value past Unicode leaves as such: it would not load again.
        if (codec::isSurrogate(c) || c > 0x10FFFF)
            c = codec::kReplacement;
        escaped(c);
    }
    m_out += '"';
}

void JsonOut::utf8(std::string_view text)
{
    value();
    m_out += '"';
    for (char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || ch == '"' || ch == '\\')
            escaped(u);
        else
            m_out += ch;
    }
    m_out += '"';
}

}  // namespace qvsim
