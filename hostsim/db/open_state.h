// How an object is open right now: readers, a writer, and what changed during the open.
// Kept inside each record (six bytes), so that a first open allocates nothing.
#pragma once

#include <cstdint>

namespace qvsim {

struct OpenState {
    static constexpr std::uint16_t kMaxReaders = 256;

    std::uint16_t readers = 0;
    bool writer = false;
    bool changed = false;   // a setter or a transform ran while open for write
    bool relayout = false;  // a change that moves a single-line text's dependent points

    bool isOpen() const { return writer || readers > 0; }
};

}  // namespace qvsim
