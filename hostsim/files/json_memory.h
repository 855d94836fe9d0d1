// RapidJSON with allocations that throw: its own allocator answers null when memory
// runs out, and RapidJSON then writes through that null. With this one a drawing too
// large for the memory left ends its load with std::bad_alloc, which the session
// reports as "out of memory" (RapidJSON's stacks free themselves on the way out).
#pragma once

#include <cstdlib>
#include <new>

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace qvsim {

class ThrowingJsonAllocator {
public:
    static const bool kNeedFree = true;
    void* Malloc(std::size_t size)
    {
        if (size == 0)
            return nullptr;
        return orThrow(std::malloc(size));
    }
    void* Realloc(void* original, std::size_t, std::size_t newSize)
    {
        if (newSize == 0) {
            std::free(original);
            return nullptr;
        }
        return orThrow(std::realloc(original, newSize));  // a failed realloc keeps the original
    }
    static void Free(void* p) { std::free(p); }

private:
    static void* orThrow(void* p)
    {
        if (!p)
            throw std::bad_alloc();
        return p;
    }
};

using JsonReader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ThrowingJsonAllocator>;
using JsonStringBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, ThrowingJsonAllocator>;
using JsonWriter = rapidjson::Writer<JsonStringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, ThrowingJsonAllocator>;

}  // namespace qvsim
