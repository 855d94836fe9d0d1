// Running RapidJSON's event reader over a text in place, with the guards a drawing
// file needs: a depth limit (so no depth can overflow the stack), exact numbers (handed
// over as their text), valid UTF-8, and no lone surrogate escapes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "hostsim/files/json_memory.h"

namespace qvsim {

// Deeper nesting than this is refused: drawing files need a handful of levels, and an
// unknown value is kept as text, so nothing useful is lost.
inline constexpr int kMaxJsonDepth = 256;

// A fault a handler found; thrown from its callbacks, caught by parseJsonEvents.
struct JsonFault {
    std::size_t offset = 0;
    std::string message;
};

// True when a decoded string holds a surrogate code point (ED A0..BF): an escape
// such as \udc00 with no partner, which is no character and which no writer could
// write back as valid UTF-8.
inline bool holdsLoneSurrogate(const char* s, std::size_t n)
{
    for (const char* p = static_cast<const char*>(std::memchr(s, '\xED', n)); p;
         p = static_cast<const char*>(std::memchr(p + 1, '\xED', static_cast<std::size_t>(s + n - (p + 1))))) {
        if (p + 1 < s + n && (static_cast<unsigned char>(p[1]) & 0xE0) == 0xA0)
            return true;
    }
    return false;
}

// True when the text holds what may be an escape of a surrogate (a backslash, "u", and
// D800 to DFFF in either case): the only way a string that is valid UTF-8 can decode
// to one. A text without any needs no look at each of its strings.
inline bool holdsSurrogateEscape(const char* text, std::size_t n)
{
    const char* const end = text + n;
    for (const char* p = static_cast<const char*>(std::memchr(text, '\\', n)); p;
         p = static_cast<const char*>(std::memchr(p + 1, '\\', static_cast<std::size_t>(end - (p + 1))))) {
        if (end - p < 4 || p[1] != 'u' || (p[2] != 'd' && p[2] != 'D'))
            continue;
        const char c = p[3];
        if ((c >= '8' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            return true;
    }
    return false;
}

// Forwards events to the handler (the same callbacks as RapidJSON's handlers, without
// the copy flags), counting depth and checking strings on the way.
template <class Handler>
class GuardedEvents {
public:
    // `depth`: the levels already open around where the parse starts.
    GuardedEvents(Handler& h, rapidjson::InsituStringStream& stream, bool checkSurrogates, int depth = 0)
        : m_h(h), m_stream(stream), m_depth(depth), m_checkSurrogates(checkSurrogates)
    {
    }

    bool Null() { return at(), m_h.Null(); }
    bool Bool(bool b) { return at(), m_h.Bool(b); }
    bool Int(int) { return false; }  // numbers arrive as text (RawNumber)
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return at(), m_h.Number(std::string_view(s, n)); }
    bool String(const char* s, rapidjson::SizeType n, bool)
    {
        at();
        checkString(s, n);
        return m_h.String(std::string_view(s, n));
    }
    bool Key(const char* s, rapidjson::SizeType n, bool)
    {
        at();
        checkString(s, n);
        return m_h.Key(std::string_view(s, n));
    }
    bool StartObject() { return at(), deeper() && m_h.StartObject(); }
    bool EndObject(rapidjson::SizeType) { return at(), --m_depth, m_h.EndObject(); }
    bool StartArray() { return at(), deeper() && m_h.StartArray(); }
    bool EndArray(rapidjson::SizeType) { return at(), --m_depth, m_h.EndArray(); }

private:
    void at() { m_h.position = m_stream.Tell(); }
    bool deeper()
    {
        if (++m_depth > kMaxJsonDepth)
            throw JsonFault{m_stream.Tell(), "nested deeper than " + std::to_string(kMaxJsonDepth) +
                                                 " levels (arrays and objects inside each other)"};
        return true;
    }
    void checkString(const char* s, rapidjson::SizeType n)
    {
        // The encoding check refuses surrogates written as bytes: only an escape makes one.
        if (m_checkSurrogates && holdsLoneSurrogate(s, n))
            throw JsonFault{m_stream.Tell(), "not valid JSON: a string holds a lone surrogate escape "
                                             "(\\ud800 to \\udfff without its pair), which is no character"};
    }

    Handler& m_h;
    rapidjson::InsituStringStream& m_stream;
    int m_depth = 0;
    bool m_checkSurrogates;
};

// Parses the zero-terminated `text` from offset `begin`, in place: one value when
// `kOneValue` (stopping just past it), else the rest of the document; `depth` levels are
// open around it. The handler's Null, Bool, Number(text), String(text), Key(text),
// StartObject, EndObject, StartArray, EndArray are called after its `position` is set
// to the parser's offset in the text. Strings handed over point into `text` and stay
// valid while it lives. A handler callback may throw JsonFault. `end` is where the parse
// stopped. Errors: false with the offset and what is wrong.
template <bool kOneValue, class Handler>
bool parseJsonAt(char* text, std::size_t begin, int depth, bool checkSurrogates, Handler& handler, JsonReader& reader,
                 std::size_t& end, std::size_t& errorOffset, std::string& error)
{
    // The recursive parser, a third faster than the iterative one: its depth is the
    // guard's, which refuses an array or object past the limit before the parser goes
    // into it, so the call stack never holds more than that many levels.
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseValidateEncodingFlag |
                                (kOneValue ? static_cast<unsigned>(rapidjson::kParseStopWhenDoneFlag) : 0u);
    rapidjson::InsituStringStream stream(text);
    stream.src_ = text + begin;  // offsets stay the text's own
    GuardedEvents<Handler> guard(handler, stream, checkSurrogates, depth);
    try {
        const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, guard);
        end = stream.Tell();
        if (!result.IsError())
            return true;
        errorOffset = result.Offset();
        error = std::string("not valid JSON: ") + rapidjson::GetParseError_En(result.Code());
    } catch (JsonFault& fault) {
        end = stream.Tell();
        errorOffset = fault.offset;
        error = std::move(fault.message);
    }
    return false;
}

// The whole zero-terminated `text` of `length` bytes, as parseJsonAt.
template <class Handler>
bool parseJsonEvents(char* text, std::size_t length, Handler& handler, std::size_t& errorOffset, std::string& error)
{
    JsonReader reader;  // its stack's allocations throw when memory runs out
    std::size_t end = 0;
    return parseJsonAt<false>(text, 0, 0, holdsSurrogateEscape(text, length), handler, reader, end, errorOffset,
                              error);
}

}  // namespace qvsim
