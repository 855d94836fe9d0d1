// Capturing JSON values from reader events: points as numbers, the rest as text.
#include "hostsim/files/json_capture.h"

namespace qvsim {

// Buffers one array or object event by event and hands it over as a token. An array starts out
// plain: up to three numbers are kept as views and the writer stays untouched. Any other value, or
// a fourth number, first replays the kept numbers into the writer, and from there everything goes
// out as JSON text.
std::string JsonToken::json() const
{
    switch (type) {
    case Null: return "null";
    case Bool: return flag ? "true" : "false";
    case Number: return std::string(text);
    case String: {
        JsonStringBuffer b;
        JsonWriter w(b);
        w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        return {b.GetString(), b.GetSize()};
    }
    case Numbers: {
        std::string s = "[";
        for (std::uint8_t i = 0; i < count; ++i) {
            if (i)
                s += ',';
            s += item[i];
        }
        return s + "]";
    }
    case Raw: return raw;
    case Listed: return "[]";
    }
    return "null";
}

void JsonCapture::beginArray(std::size_t offset)
{
    m_buf.Clear();
    m_w.Reset(m_buf);
    m_open.clear();
    m_depth = 1;
    m_plain = true;
    m_object = false;
    m_count = 0;
    m_offset = offset;
}

void JsonCapture::beginObject(std::size_t offset)
{
    m_buf.Clear();
    m_w.Reset(m_buf);
    m_open.clear();
    m_depth = 1;
    // Never plain, so the count left from an earlier capture is not read.
    m_plain = false;
    m_object = true;
    m_offset = offset;
    m_w.StartObject();
}

void JsonCapture::number(std::string_view t)
{
    // With [1,2,3,4], the 4 fails this test, value() writes "[1,2,3" and the 4 is appended as
    // text.
    if (m_plain && m_depth == 1 && m_count < 3) {
        m_items[m_count++] = t;
        return;
    }
    value();
    // As written: the writer's RawNumber would quote it.
    m_w.RawValue(t.data(), t.size(), rapidjson::kNumberType);
}

void JsonCapture::value()
{
    if (m_plain)
        toText();
}

void JsonCapture::toText()
{
    // Cleared first so the replay happens once; the array opened here is closed by end().
    m_plain = false;
    m_w.StartArray();
    for (std::uint8_t i = 0; i < m_count; ++i)
        m_w.RawValue(m_items[i].data(), m_items[i].size(), rapidjson::kNumberType);
}

void JsonCapture::end()
{
    // A plain array never opened one in the writer, so there is nothing to close.
    if (m_depth == 1 && m_plain) {
        m_depth = 0;
        return;
    }
    // m_open holds only the inner levels; the outermost one is told by m_object.
    const char open = m_depth > 1 ? m_open.back() : (m_object ? '{' : '[');
    if (m_depth > 1)
        m_open.pop_back();
    if (open == '{')
        m_w.EndObject();
    else
        m_w.EndArray();
    --m_depth;
}

void JsonCapture::take(JsonToken& out)
{
    out.offset = m_offset;
    // An empty array also ends here, with count 0, and json() gives "[]".
    if (m_plain) {
        out.type = JsonToken::Numbers;
        out.count = m_count;
        for (std::uint8_t i = 0; i < m_count; ++i)
            out.item[i] = m_items[i];
        return;
    }
    out.type = JsonToken::Raw;
    out.raw.assign(m_buf.GetString(), m_buf.GetSize());
}

}  // namespace qvsim
