// How an object is open right now: readers, a writer, and what changed during the open.
#pragma once

#include <cstdint>

namespace qvsim {

struct OpenState {
    static constexpr std::uint16_t kMaxReaders = 256;

    std::uint16_t readers = 0;
    bool writer = false;
    bool changed = false;   // a setter or a transform ran while open for write
    bool relayout = false;  // a change that moves a single-line text's dependent points
    wchar_t handleText[17] = {};

    bool isOpen() const { return writer || readers > 0; }
};

}  // namespace qvsim
