// Indented JSON into a buffer, numbers by std::to_chars.
#include "hostsim/files/json_out.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>

#include "hostsim/base/utf8.h"

namespace qvsim {

JsonOut::JsonOut(std::size_t expectedSize) { grow(expectedSize); }

JsonOut::JsonOut(std::size_t pieceSize, std::function<bool(std::string_view)> sink) : m_sink(std::move(sink))
{
    grow(pieceSize);
}

JsonOut::~JsonOut() { std::free(m_begin); }

bool JsonOut::flush()
{
    if (m_sink && !m_sinkFailed && m_cursor != m_begin)
        m_sinkFailed = !m_sink(text());
    if (m_sink)
        m_cursor = m_begin;
    return !m_sinkFailed;
}

bool JsonOut::append(std::string_view piece)
{
    if (!m_sink) {
        put(piece);
        return true;
    }
    if (!flush())
        return false;
    if (!piece.empty())
        m_sinkFailed = !m_sink(piece);
    return !m_sinkFailed;
}

void JsonOut::continueArray(std::size_t depth)
{
    m_cursor = m_begin;
    m_afterKey = false;
    m_open.assign(depth > 0 ? depth - 1 : 0, Open{true, 1});
    m_open.push_back(Open{false, 1});
}

void JsonOut::grow(std::size_t n)
{
    // Each caller asks for room before it writes a piece and holds no place in the
    // buffer across the next request: what is written may go to the sink here.
    if (m_sink && m_cursor != m_begin) {
        flush();
        if (capacity() >= n)
            return;
    }
    const std::size_t used = static_cast<std::size_t>(m_cursor - m_begin);
    const std::size_t size = std::max({2 * capacity(), used + n, std::size_t{4096}});
    // Large blocks are mapped fresh and moved by remapping, not copied, as they grow.
    char* p = static_cast<char*>(std::realloc(m_begin, size));
    if (!p)
        throw std::bad_alloc();
    m_begin = p;
    m_cursor = p + used;
    m_end = p + size;
}

void JsonOut::endObject()
{
    const bool any = m_open.back().count > 0;
    m_open.pop_back();
    if (any) {
        put('\n');
        indent(m_open.size());
    }
    put('}');
}

void JsonOut::key(std::string_view utf8Key)
{
    Open& o = m_open.back();
    if (o.count++ > 0)
        put(',');
    put('\n');
    indent(m_open.size());
    m_afterKey = false;
    utf8(utf8Key);
    put(": ");
    m_afterKey = true;
}

bool JsonOut::anyNumber(double v, bool asInteger)
{
    value();
    const bool finite = std::isfinite(v);
    if (!finite)
        v = 0.0;
    constexpr std::size_t kLongest = kLongestNumber;
    char* p = room(kLongest);
    // A whole number a double holds exactly is written with its digits, as an integer
    // where the file had one, otherwise as a real ("6000.0"): the fewest significant
    // digits, in the form a person reads in a drawing.
    constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53
    if (v >= -kLargestExactInteger && v <= kLargestExactInteger) {
        const auto whole = static_cast<std::int64_t>(v);
        if (static_cast<double>(whole) == v) {
            if (whole == 0 && std::signbit(v)) {
                put("-0.0");
                return finite;
            }
            p = std::to_chars(p, p + kLongest, whole).ptr;
            if (!asInteger)
                *p++ = '.', *p++ = '0';
            m_cursor = p;
            return finite;
        }
    }
    // The shortest text that reads back as the same double. A number that is not whole
    // always has a point or an exponent; a whole one past 2^53 gets ".0", unless its
    // exponent form is as short.
    char* const end = std::to_chars(p, p + kLongest, v).ptr;
    const std::string_view plain(p, static_cast<std::size_t>(end - p));
    for (const char c : plain)
        if (c == '.' || c == 'e') {
            m_cursor = end;
            return finite;
        }
    char sci[kLongest];
    const auto e = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    if (static_cast<std::size_t>(e.ptr - sci) <= plain.size() + 2) {
        std::memcpy(p, sci, static_cast<std::size_t>(e.ptr - sci));
        m_cursor = p + (e.ptr - sci);
        return finite;
    }
    m_cursor = end;
    put(".0");
    return finite;
}

void JsonOut::integer(std::int64_t v)
{
    value();
    constexpr std::size_t kLongest = 24;
    char* p = room(kLongest);
    m_cursor = std::to_chars(p, p + kLongest, v).ptr;
}

void JsonOut::escaped(char32_t c)
{
    switch (c) {
    case '"': put("\\\""); return;
    case '\\': put("\\\\"); return;
    case '\n': put("\\n"); return;
    case '\r': put("\\r"); return;
    case '\t': put("\\t"); return;
    case '\b': put("\\b"); return;
    case '\f': put("\\f"); return;
    default: break;
    }
    if (c < 0x20) {
        static const char hex[] = "0123456789ABCDEF";
        const char code[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        put(std::string_view(code, sizeof code));
        return;
    }
    m_scratch.clear();
    qvwin::utf8_detail::appendUtf8(m_scratch, c);
    put(m_scratch);
}

namespace {

// A character written as it is: printable ASCII other than the quote and backslash.
bool isPlain(std::uint32_t c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The most one unit of text becomes: "\u00XX".
constexpr std::size_t kLongestEscape = 6;

}  // namespace

void JsonOut::string(std::wstring_view text)
{
    value();
    namespace codec = qvwin::utf8_detail;
    // Room for the worst case first: the characters go in without a check each.
    char* p = room(kLongestEscape * text.size() + 2);
    *p++ = '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isPlain(static_cast<std::uint32_t>(text[i]))) {
            *p++ = static_cast<char>(text[i]);
            continue;
        }
        char32_t c = codec::codePointAt(text, i);
        // No surrogate or value past Unicode leaves as such: it would not load again.
        if (codec::isSurrogate(c) || c > 0x10FFFF)
            c = codec::kReplacement;
        m_cursor = p;
        escaped(c);
        p = m_cursor;
    }
    *p++ = '"';
    m_cursor = p;
}

void JsonOut::utf8(std::string_view text)
{
    value();
    char* p = room(kLongestEscape * text.size() + 2);
    *p++ = '"';
    for (char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || ch == '"' || ch == '\\') {
            m_cursor = p;
            escaped(u);
            p = m_cursor;
        } else {
            *p++ = ch;
        }
    }
    *p++ = '"';
    m_cursor = p;
}

}  // namespace qvsim
