// The --sizes list of the benchmark programs.
#include "bench/size_list.h"

#include <cstdlib>

namespace qvbench {

// Reads the list number by number with strtoull and gives up at the first bad one; an overflowing
// number comes back as the largest value and fails the upper limit.
bool parseSizes(const char* text, std::vector<std::size_t>& sizes)
{
    sizes.clear();
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(p, &end, 10);
        if (end == p || n == 0 || n > 50'000'000ull || (*end && *end != ','))
            return false;
        sizes.push_back(static_cast<std::size_t>(n));
        p = *end == ',' ? end + 1 : end;
    }
    return !sizes.empty();
}

}  // namespace qvbench
