// Writing indented JSON straight into one large buffer: numbers in the shortest text
// that reads back as the same double, strings escaped on the way from wide text, no
// temporary strings. Arrays stay on one line, objects take a line per member.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

class JsonOut {
public:
    explicit JsonOut(std::size_t expectedSize) { m_out.reserve(expectedSize); }

    void startObject() { value(), m_out += '{', m_open.push_back({true, 0}); }
    void endObject();
    void startArray() { value(), m_out += '[', m_open.push_back({false, 0}); }
    void endArray() { m_open.pop_back(), m_out += ']'; }
    void key(std::string_view utf8);
    // A key that needs no escapes (the host's own field names).
    void plainKey(std::string_view ascii);
    // A real number in its fewest significant digits: a whole one as its digits, with
    // ".0" unless `asInteger` (the file wrote an integer there). False for a value that
    // is not finite (written as 0).
    bool number(double v, bool asInteger = false);
    void integer(std::int64_t v);
    void boolean(bool b) { value(), m_out += b ? "true" : "false"; }
    void string(std::wstring_view text);
    void utf8(std::string_view text);
    void ascii(std::string_view text) { value(), m_out += '"', m_out += text, m_out += '"'; }
    void raw(std::string_view json) { value(), m_out += json; }
    void newline() { m_out += '\n'; }

    std::string_view text() const { return m_out; }
    std::string& buffer() { return m_out; }

private:
    struct Open {
        bool object;
        std::size_t count;
    };
    void value();  // before a value: the separator an array needs
    void indent(std::size_t depth) { m_out.append(depth, ' '); }
    void escaped(char32_t c);

    std::string m_out;
    std::vector<Open> m_open;
    bool m_afterKey = false;
};

}  // namespace qvsim
