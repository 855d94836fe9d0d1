// qvbench-gen: writes a benchmark drawing with N text objects (bench/drawing_generator.h).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/drawing_generator.h"

// Checks the arguments, builds the whole drawing in memory and only then opens the output, so a
// refused count leaves an existing file untouched. The exit code is 2 for bad arguments, 7 for a
// failed write and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvbench-gen N OUT.json\n"
                             "Writes a deterministic drawing with N text objects.\n");
        return 2;
    }
    char* end = nullptr;
    const unsigned long long n = std::strtoull(argv[1], &end, 10);
    // Trailing characters are refused: "12x" stops at the x. "-1" wraps to the largest value and
    // fails the limit, as does a number too big to represent.
    if (!end || *end != '\0' || n > 50'000'000ull) {
        std::fprintf(stderr, "qvbench-gen: N must be a whole number up to 50000000\n");
        return 2;
    }
    qvbench::DrawingCounts counts;
    const std::string json = qvbench::generateDrawing(static_cast<std::size_t>(n), &counts);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(json.data(), static_cast<std::streamsize>(json.size()));
    // Closing flushes the buffered bytes, so the one test below catches a failed open, write or
    // final flush.
    out.close();
    if (!out) {
        std::fprintf(stderr, "qvbench-gen: cannot write %s\n", argv[2]);
        return 7;
    }
    std::printf("%s: %zu text objects (%zu single-line, %zu MTEXT, %zu RTEXT; %zu on a locked layer, "
                "%zu annotative), %zu block references, %zu lines, %zu bytes\n",
                argv[2], counts.texts, counts.singleLine, counts.mtexts, counts.rtexts, counts.onLockedLayer,
                counts.annotative, counts.inserts, counts.lines, json.size());
    return 0;
}
