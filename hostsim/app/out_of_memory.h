// Running out of memory inside one piece of work (a command, loading a drawing, a
// picture, a save) ends that work with a message and keeps the session and every open
// drawing: what was being built is freed on the way out, so there is room again for
// the message and for the next command.
#pragma once

#include <new>
#include <stdexcept>

namespace qvsim {

inline constexpr const char* kOutOfMemory = "out of memory";

// Runs `work`; true when it ran out of memory. A size past what a container can hold
// (std::length_error, from a count read from a file) is the same failure.
template <class Work>
bool ranOutOfMemory(Work&& work)
{
    try {
        work();
        return false;
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const std::length_error&) {
        return true;
    }
}

}  // namespace qvsim
