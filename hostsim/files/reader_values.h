// The drawing reader's view of a member's value: checked conversions that fail with a
// message naming the field, at the value's place in the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/qvge.h"
#include "hostsim/files/json_capture.h"
#include "hostsim/files/json_events.h"

namespace qvsim {

// One member of an object being read, its value as the reader keeps it.
struct JsonMember {
    std::string_view key;
    JsonToken value;
};

// Converts members' values; every failure throws JsonFault with `context` (such as
// "entity 1A (TEXT): ") before the message.
class ValueReader {
public:
    std::string context;  // a table entry's, or empty
    // An entity's, made into words only for a message: loading builds no text per entity.
    struct Entity {
        bool active = false;
        std::size_t position = 0;
        std::string_view type;  // empty until known
        std::uint64_t handle = 0;  // 0 until known
    } entity;
    void clear() { context.clear(), entity = Entity{}; }
    // The context as it would stand before a message.
    std::string prefix() const;

    [[noreturn]] void fail(std::size_t offset, const std::string& message) const;
    static std::string quoted(std::string_view field)
    {
        std::string q = "\"";
        q += field;
        q += '"';
        return q;
    }

    double number(const JsonToken& v, std::string_view field) const;
    double positive(const JsonToken& v, std::string_view field) const;
    int integer(const JsonToken& v, std::string_view field, int lo, int hi) const;
    bool boolean(const JsonToken& v, std::string_view field) const;
    std::string_view utf8(const JsonToken& v, std::string_view field) const;
    std::wstring text(const JsonToken& v, std::string_view field) const;
    QvGePoint3d point(const JsonToken& v, std::string_view field) const;
    QvGeVector3d direction(const JsonToken& v, std::string_view field) const;
};

// Bit i set for each number of the value written as an integer (a point's numbers
// are bits 0 to 2).
std::uint8_t integerFlags(const JsonToken& v);

}  // namespace qvsim
