// Cutting a JSON array of objects into runs of whole entries: one pass over the bytes,
// byte classes from two tables (outside and inside strings).
#include "hostsim/files/entity_chunks.h"

#include <array>
#include <cstdint>

namespace qvsim {

namespace {

enum : std::uint8_t { kPlain, kQuote, kOpen, kClose, kEscape, kEnd };

constexpr std::array<std::uint8_t, 256> outsideStrings()
{
    std::array<std::uint8_t, 256> t{};
    t['"'] = kQuote;
    t['{'] = t['['] = kOpen;
    t['}'] = t[']'] = kClose;
    t[0] = kEnd;
    return t;
}

constexpr std::array<std::uint8_t, 256> insideStrings()
{
    std::array<std::uint8_t, 256> t{};
    t['"'] = kQuote;
    t['\\'] = kEscape;
    t[0] = kEnd;
    return t;
}

constexpr auto kOutside = outsideStrings();
constexpr auto kInside = insideStrings();

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

}  // namespace

bool EntityChunker::skipObject()
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_text);
    std::size_t i = m_at + 1;  // past the '{'
    std::size_t depth = 1;
    for (;;) {
        switch (kOutside[p[i++]]) {
        case kPlain: continue;
        case kOpen: ++depth; continue;
        case kClose:
            if (--depth == 0) {
                m_at = i;
                return true;
            }
            continue;
        case kEnd: return false;
        default: break;  // a string
        }
        for (;;) {
            const std::uint8_t c = kInside[p[i++]];
            if (c == kPlain)
                continue;
            if (c == kQuote)
                break;
            if (c == kEnd || p[i] == 0)
                return false;
            ++i;  // an escaped character
        }
    }
}

EntityChunker::Step EntityChunker::next(EntityChunk& out)
{
    if (m_done)
        return Step::Done;
    out.begin = m_at;
    out.first = m_entries;
    for (;;) {
        while (isBlank(m_text[m_at]))
            ++m_at;
        const char c = m_text[m_at];
        if (c == '{') {
            if (!skipObject())
                return Step::Odd;
            ++m_entries;
            continue;
        }
        if (c == ']') {
            m_done = true;
            m_arrayEnd = out.end = m_at;
            // An empty run (an empty array, or a cut just before the end) is no chunk.
            return out.first == m_entries && m_entries == 0 ? Step::Done : Step::Chunk;
        }
        if (c != ',')
            return Step::Odd;
        if (m_at - out.begin >= m_chunkBytes) {
            out.end = m_at++;
            return Step::Chunk;
        }
        ++m_at;
    }
}

}  // namespace qvsim
