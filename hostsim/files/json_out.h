// Writing indented JSON straight into one large buffer: numbers in the shortest text
// that reads back as the same double, strings escaped on the way from wide text, no
// temporary strings. Arrays stay on one line, objects take a line per member.
#pragma once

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
    bool number(double v, bool asInteger = false);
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

}  // namespace qvsim
