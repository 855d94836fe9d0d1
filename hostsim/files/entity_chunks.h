// Cutting a JSON array of objects into runs of whole entries, without parsing them: a
// scan that knows strings, escapes and nesting and nothing else, so that each run can
// be parsed on a thread of its own.
#pragma once

#include <cstddef>

namespace qvsim {

// Entries [begin, end) of the text: `end` is the comma after the run's last entry or
// the array's closing bracket; `first` is the place of its first entry in the array.
struct EntityChunk {
    std::size_t begin = 0, end = 0;
    std::size_t first = 0;
};

// Walks an array from just past its '[' in a zero-terminated text. Only valid JSON is
// cut where a parser would cut it; the parse of each run checks everything else.
class EntityChunker {
public:
    EntityChunker(const char* text, std::size_t begin, std::size_t chunkBytes)
        : m_text(text), m_at(begin), m_chunkBytes(chunkBytes ? chunkBytes : 1)
    {
    }

    enum class Step {
        Chunk,  // `out` is the next run
        Done,   // the array ended with the run before (its ']' at arrayEnd())
        Odd     // the text holds something else than an array of objects here
    };
    Step next(EntityChunk& out);
    std::size_t arrayEnd() const { return m_arrayEnd; }

private:
    // Past the object that starts at m_at; false at the end of the text.
    bool skipObject();

    const char* m_text;
    std::size_t m_at;
    std::size_t m_chunkBytes;
    std::size_t m_entries = 0;
    std::size_t m_arrayEnd = 0;
    bool m_done = false;
};

}  // namespace qvsim
