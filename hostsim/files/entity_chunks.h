// Cutting a JSON array of objects into runs of whole entries, without parsing them: a
// scan that knows strings, escapes and nesting and nothing else, so that each run can
// be parsed on a thread of its own.
#pragma once

#include <cstddef>
#include <vector>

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

// ---- the same cuts found by several threads at once ----
//
// No JSON string holds a newline (it is written \n), so just past one the text is outside
// any string: a text cut into pieces there can be scanned piece by piece, each at a
// depth that is not known until the pieces before it are. Each scan keeps the few places
// that depth decides on: where the piece first goes lower than it has been, and the
// first comma at that depth after it.
struct PieceScan {
    struct Low {
        long depth = 0;                // below the piece's start
        std::size_t reachedAt = 0;     // the bracket that went down to it (the start for 0)
        std::size_t firstComma = 0;    // the first comma at this depth after it; 0: none
    };
    std::vector<Low> lows;  // deeper and deeper
    long endDepth = 0;
    bool odd = false;       // a string or the text ends inside it: not valid JSON
};

// Scans [begin, end) of the zero-terminated text of `length` bytes; `end` is just past a
// newline or the text's end.
PieceScan scanPiece(const char* text, std::size_t begin, std::size_t end, std::size_t length);

// The runs of an array whose entries start at `begin`, from the scans of pieces that
// start there and follow each other: a cut at the first comma between entries in each
// piece. False when the array is not seen to end, or a piece is odd before it does.
bool runsFromPieces(const char* text, std::size_t begin, const std::vector<PieceScan>& pieces,
                    std::vector<EntityChunk>& runs, std::size_t& arrayEnd);

}  // namespace qvsim
