// Writing indented JSON straight into one large buffer: numbers in the shortest text
// that reads back as the same double, strings escaped on the way from wide text, no
// temporary strings. Arrays stay on one line, objects take a line per member.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

class JsonOut {
public:
    // Room for `expectedSize` bytes taken at once (pages are touched only as they are
    // written); more is taken as needed. Throws std::bad_alloc when there is no memory.
    explicit JsonOut(std::size_t expectedSize);
    // Text that goes on to `sink` each time the buffer of `pieceSize` bytes is full, and
    // at flush(): the same pages serve a whole file. Once the sink has answered false,
    // the rest is dropped.
    JsonOut(std::size_t pieceSize, std::function<bool(std::string_view)> sink);
    ~JsonOut();
    JsonOut(const JsonOut&) = delete;
    JsonOut& operator=(const JsonOut&) = delete;

    void startObject() { value(), put('{'), m_open.push_back({true, 0}); }
    void endObject();
    void startArray() { value(), put('['), m_open.push_back({false, 0}); }
    void endArray() { m_open.pop_back(), put(']'); }
    void key(std::string_view utf8);
    // A key that needs no escapes (the host's own field names).
    void plainKey(std::string_view ascii);
    // A real number in its fewest significant digits: a whole one as its digits, with
    // ".0" unless `asInteger` (the file wrote an integer there). False for a value that
    // is not finite (written as 0).
    bool number(double v, bool asInteger = false)
    {
        // Most numbers of a drawing are whole: written here, told apart by a round trip
        // through an integer (never -0.0: its sign would be lost).
        constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53
        if (v >= -kLargestExactInteger && v <= kLargestExactInteger && (v != 0.0 || !std::signbit(v))) {
            const auto whole = static_cast<std::int64_t>(v);
            if (static_cast<double>(whole) == v) {
                value();
                char* p = std::to_chars(room(kLongestNumber), m_end, whole).ptr;
                if (!asInteger)
                    *p++ = '.', *p++ = '0';
                m_cursor = p;
                return true;
            }
        }
        return anyNumber(v, asInteger);
    }
    void integer(std::int64_t v);
    void boolean(bool b) { value(), put(b ? std::string_view("true") : std::string_view("false")); }
    void string(std::wstring_view text);
    void utf8(std::string_view text);
    void ascii(std::string_view text) { value(), put('"'), put(text), put('"'); }
    void raw(std::string_view json) { value(), put(json); }
    void newline() { put('\n'); }
    // Text made elsewhere at this point of the file (a piece another writer made):
    // handed to the sink as it is after what is buffered, or copied in without one.
    // False when the sink has refused a piece.
    bool append(std::string_view piece);

    // How many objects and arrays are open.
    std::size_t depth() const { return m_open.size(); }
    // Empties the buffer and writes on as inside an array, `depth` levels deep, that
    // already holds a value: each value then starts with its separator. For a piece of
    // an array that another writer began.
    void continueArray(std::size_t depth);

    // What is written and not yet handed to a sink (all of it without one).
    std::string_view text() const { return {m_begin, static_cast<std::size_t>(m_cursor - m_begin)}; }
    // Hands what is in the buffer to the sink. False when the sink has refused a piece.
    bool flush();
    // The buffer's room, for a hint to the system about its pages.
    char* data() const { return m_begin; }
    std::size_t capacity() const { return static_cast<std::size_t>(m_end - m_begin); }

private:
    struct Open {
        bool object;
        std::size_t count;
    };
    void value();  // before a value: the separator an array needs
    // No number takes more than this with its ".0".
    static constexpr std::size_t kLongestNumber = 32;
    bool anyNumber(double v, bool asInteger);
    void indent(std::size_t depth) { std::memset(room(depth), ' ', depth), m_cursor += depth; }
    // At least `n` bytes free at the cursor, which it answers.
    char* room(std::size_t n)
    {
        if (static_cast<std::size_t>(m_end - m_cursor) < n)
            grow(n);
        return m_cursor;
    }
    void grow(std::size_t n);
    void put(char c) { *room(1) = c, ++m_cursor; }
    void put(std::string_view s) { std::memcpy(room(s.size()), s.data(), s.size()), m_cursor += s.size(); }
    // One character of a string, escaped as JSON needs; room for it is made by the caller.
    void escaped(char32_t c);

    char* m_begin = nullptr;
    char* m_cursor = nullptr;
    char* m_end = nullptr;
    std::vector<Open> m_open;
    bool m_afterKey = false;
    std::string m_scratch;  // a character outside ASCII on its way into UTF-8
    std::function<bool(std::string_view)> m_sink;
    bool m_sinkFailed = false;
};

// Inline: called for every member and value of a drawing.
inline void JsonOut::value()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_open.empty() && !m_open.back().object && m_open.back().count++ > 0)
        put(", ");
}

inline void JsonOut::plainKey(std::string_view ascii)
{
    Open& o = m_open.back();
    const std::size_t depth = m_open.size();
    // ",\n", the indent, the quoted key and ": ", in one piece; an indent of a few
    // levels copied whole, as one store, and the cursor set past what it needs.
    constexpr std::size_t kShortIndent = 16;
    static constexpr char kSpaces[kShortIndent + 1] = "                ";
    char* p = room(std::max(depth, kShortIndent) + ascii.size() + 6);
    if (o.count++ > 0)
        *p++ = ',';
    *p++ = '\n';
    if (depth <= kShortIndent)
        std::memcpy(p, kSpaces, kShortIndent);
    else
        std::memset(p, ' ', depth);
    p += depth;
    *p++ = '"';
    std::memcpy(p, ascii.data(), ascii.size());
    p += ascii.size();
    std::memcpy(p, "\": ", 3);
    m_cursor = p + 3;
    m_afterKey = true;
}

}  // namespace qvsim
