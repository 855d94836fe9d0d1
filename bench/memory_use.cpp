// Heap and resident memory of the running process, from the C library and /proc.
#include "bench/memory_use.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>

namespace qvbench {

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::size_t statusKilobytes(const char* name)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    std::size_t value = 0;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line + length + 1, "%llu", &kb) == 1)
                value = static_cast<std::size_t>(kb) * 1024;
            break;
        }
    std::fclose(f);
    return value;
}

}  // namespace

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::size_t residentBytes() { return statusKilobytes("VmRSS"); }
std::size_t peakResidentBytes() { return statusKilobytes("VmHWM"); }

}  // namespace qvbench
