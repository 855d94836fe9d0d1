// Work cut into numbered chunks, made by worker threads and taken in order by the caller.
//
// [X] chunks made on up to `threads` workers while the caller takes finished ones in
//     order (the caller makes a chunk itself when no worker has started it yet)
// [X] at most `slots` chunks made and not yet taken: chunk c is made in slot c % slots,
//     so the caller's buffers for them are few and reused
// [X] the caller stopping (take answers false), or an exception in any chunk, stops the
//     workers; all of them are joined before the call returns, on every path
// [X] no worker thread that fails to start: the caller makes every chunk itself
// Errors: an exception thrown by make or take is rethrown (the first one) once every
// worker has been joined.
#pragma once

#include <cstddef>
#include <functional>

namespace qvsim {

// Calls make(c, c % slots) for c = 0 .. chunks-1, on workers and the caller, and
// take(c, c % slots) on the caller in the order of c once that chunk is made. Answers
// false when take answered false (the chunks after it are then not taken).
bool runOrderedChunks(std::size_t chunks, unsigned threads, std::size_t slots,
                      const std::function<void(std::size_t chunk, std::size_t slot)>& make,
                      const std::function<bool(std::size_t chunk, std::size_t slot)>& take);

}  // namespace qvsim
