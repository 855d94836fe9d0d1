// The checks of a drawing's whole text before it is parsed, on several threads for a
// large one: they read every byte, as often as the parse itself.
#pragma once

#include <cstddef>

namespace qvsim {

struct TextChecks {
    bool zeroByte = false;         // the text holds a zero byte (it is no text)
    bool surrogateEscape = false;  // it holds what may be an escape of a surrogate (json_events.h)
};

// The same answers as one pass over `text` of `length` bytes gives, on `threads` threads.
TextChecks checkText(const char* text, std::size_t length, unsigned threads);

}  // namespace qvsim
