// One JSON value taken from the reader's events as it goes by: a short array of numbers
// (a point) kept as numbers, anything else kept as compact JSON text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "hostsim/files/json_memory.h"

namespace qvsim {

// A member's value as the drawing reader keeps it until its object is complete.
struct JsonToken {
    // Listed: an array the reader walked into (a block's entities, a block reference's
    // attributes); the member only keeps its place.
    enum Type : std::uint8_t { Null, Bool, Number, String, Numbers, Raw, Listed } type = Null;
    bool flag = false;          // Bool
    std::string_view text;      // Number, String: the value's text (into the parsed buffer)
    std::string_view item[3];   // Numbers: the text of each number
    std::uint8_t count = 0;     // Numbers: how many (0 to 3)
    std::string raw;            // Raw: the value as compact JSON
    std::size_t offset = 0;     // where the value is, for messages

    // The value as JSON text (Numbers and scalars are written out).
    std::string json() const;
};

// Collects an array or object that starts with StartArray/StartObject (already seen)
// until its end. Feed it every event; done() turns true after the closing one.
class JsonCapture {
public:
    void beginArray(std::size_t offset);
    void beginObject(std::size_t offset);

    void null() { value(), m_w.Null(); }
    void boolean(bool b) { value(), m_w.Bool(b); }
    void number(std::string_view t);
    void string(std::string_view s) { value(), m_w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); }
    void key(std::string_view s) { m_w.Key(s.data(), static_cast<rapidjson::SizeType>(s.size())); }
    void startObject() { value(), m_w.StartObject(), m_open.push_back('{'), ++m_depth; }
    void startArray() { value(), m_w.StartArray(), m_open.push_back('['), ++m_depth; }
    void end();  // EndObject or EndArray

    bool done() const { return m_depth == 0; }
    // The captured value; valid once done.
    void take(JsonToken& out);

private:
    void value();  // a value other than a number: no longer a plain point
    void toText();

    JsonStringBuffer m_buf;  // a value of any size: its allocations throw when memory runs out
    JsonWriter m_w{m_buf};
    std::string m_open;  // the inner arrays and objects open now
    int m_depth = 0;
    bool m_plain = false;  // an array holding only numbers so far, at most three
    bool m_object = false;
    std::string_view m_items[3];
    std::uint8_t m_count = 0;
    std::size_t m_offset = 0;
};

}  // namespace qvsim
