// Reading a large drawing's model space on several threads: the entities array cut
// into runs of whole entities (entity_chunks.h), each run parsed and built on a thread
// of its own, the records placed in the database in the file's order.
#pragma once

#include <cstddef>

namespace qvsim {

class DrawingBuilder;

// When a load reads in parallel. Smaller files are read on one thread: starting the
// threads would cost more than it saves. Tests set every field to read small files
// in many small runs.
struct ParallelLoading {
    std::size_t smallestFile = std::size_t{4} << 20;
    std::size_t runBytes = std::size_t{1} << 20;  // about this much of the file per run
    unsigned threads = 0;                          // 0: the processors this process may use, at most 8
};
ParallelLoading& parallelLoading();

// The threads a load would use now.
unsigned loadingThreads();

// How many runs the last load read on several threads, 0 when it read on one (tests).
std::size_t runsOfLastLoad();

enum class RunsRead {
    Done,  // every entity is in the database; the array's ']' is at `arrayEnd`
    Again  // something is wrong or unusual in the array: read the file again on one
           // thread, which says what is wrong exactly as it always has
};

// Reads the entities array that starts at `begin` (past its '[') of the zero-terminated
// `text` of `length` bytes, into the database of `head`, which halted there. The text's
// bytes in the array are changed.
RunsRead readEntityRuns(DrawingBuilder& head, char* text, std::size_t length, std::size_t begin,
                        bool checkSurrogates, std::size_t& arrayEnd);

}  // namespace qvsim
