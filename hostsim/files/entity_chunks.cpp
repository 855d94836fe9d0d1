// Cutting a JSON array of objects into runs of whole entries: one pass over the bytes,
// byte classes from two tables (outside and inside strings).
#include "hostsim/files/entity_chunks.h"

#include <array>
#include <cstdint>

namespace qvsim {

namespace {

enum : std::uint8_t { kPlain, kQuote, kOpen, kClose, kEscape, kEnd, kComma, kNewline };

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

// For the pieces: commas and newlines matter too, and a newline ends a string's piece.
constexpr std::array<std::uint8_t, 256> outsideStringsOfPieces()
{
    std::array<std::uint8_t, 256> t = outsideStrings();
    t[','] = kComma;
    t['\n'] = kNewline;
    return t;
}

constexpr std::array<std::uint8_t, 256> insideStringsOfPieces()
{
    std::array<std::uint8_t, 256> t = insideStrings();
    t['\n'] = kEnd;
    return t;
}

constexpr auto kOutside = outsideStrings();
constexpr auto kInside = insideStrings();
constexpr auto kPieceOutside = outsideStringsOfPieces();
constexpr auto kPieceInside = insideStringsOfPieces();

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Past the string whose opening quote is before `i`, by the classes of `inside`; false
// when the string, or the escape in it, runs into a byte of class kEnd.
bool skipString(const unsigned char* p, std::size_t& i, const std::array<std::uint8_t, 256>& inside)
{
    for (;;) {
        const std::uint8_t c = inside[p[i++]];
        if (c == kPlain)
            continue;
        if (c == kQuote)
            return true;
        if (c == kEnd || inside[p[i]] == kEnd)
            return false;
        ++i;  // an escaped character
    }
}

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
        default:  // a string
            if (!skipString(p, i, kInside))
                return false;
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

PieceScan scanPiece(const char* text, std::size_t begin, std::size_t end, std::size_t length)
{
    PieceScan scan;
    scan.lows.push_back({0, begin, 0});
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = begin;
    long depth = 0;
    for (;;) {
        switch (kPieceOutside[p[i++]]) {
        case kPlain: continue;
        case kOpen: ++depth; continue;
        case kClose:
            if (--depth < scan.lows.back().depth)
                scan.lows.push_back({depth, i - 1, 0});
            continue;
        case kComma:
            if (depth == scan.lows.back().depth && !scan.lows.back().firstComma)
                scan.lows.back().firstComma = i - 1;
            continue;
        case kNewline:
            if (i == end)
                break;
            continue;
        case kEnd:
            scan.odd = i - 1 != length;
            break;
        default:  // a string
            if (skipString(p, i, kPieceInside))
                continue;
            scan.odd = true;
            break;
        }
        break;
    }
    scan.endDepth = depth;
    return scan;
}

bool runsFromPieces(const char* text, std::size_t begin, const std::vector<PieceScan>& pieces,
                    std::vector<EntityChunk>& runs, std::size_t& arrayEnd)
{
    long depth = 0;  // of the piece's start, 0 between the array's entries
    std::size_t from = begin;
    for (const PieceScan& piece : pieces) {
        if (piece.odd)
            return false;
        for (const PieceScan::Low& low : piece.lows) {
            if (depth + low.depth == 0 && low.firstComma) {
                runs.push_back({from, low.firstComma, 0});
                from = low.firstComma + 1;
            } else if (depth + low.depth == -1) {
                arrayEnd = low.reachedAt;
                // An empty array has no run; after a cut an empty one is kept, for its
                // parse to refuse the comma before it.
                bool blank = true;
                for (std::size_t i = from; i < arrayEnd && blank; ++i)
                    blank = isBlank(text[i]);
                if (!blank || !runs.empty())
                    runs.push_back({from, arrayEnd, 0});
                return true;
            }
        }
        depth += piece.endDepth;
    }
    return false;
}

}  // namespace qvsim
