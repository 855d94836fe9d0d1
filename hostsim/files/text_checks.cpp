// The checks of a drawing's whole text: each thread looks at a piece of its own.
#include "hostsim/files/text_checks.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "hostsim/files/json_events.h"

namespace qvsim {

namespace {

// An escape of a surrogate is 4 bytes from its backslash: a piece's search reaches this
// far into the next, so that none that starts in the piece is missed.
constexpr std::size_t kEscapeReach = 3;

TextChecks checkPiece(const char* text, std::size_t begin, std::size_t end, std::size_t length)
{
    TextChecks c;
    c.zeroByte = std::memchr(text + begin, '\0', end - begin) != nullptr;
    c.surrogateEscape = holdsSurrogateEscape(text + begin, std::min(end + kEscapeReach, length) - begin);
    return c;
}

}  // namespace

TextChecks checkText(const char* text, std::size_t length, unsigned threads)
{
    if (threads < 2)
        return checkPiece(text, 0, length, length);
    const std::size_t piece = length / threads + 1;
    std::vector<TextChecks> found(threads + 1);  // the last: what no thread could be started for
    std::vector<std::thread> pool;
    std::size_t started = piece;  // the end of what the threads started check
    try {
        for (unsigned i = 1; i < threads; ++i) {
            const std::size_t begin = std::min(length, i * piece), end = std::min(length, begin + piece);
            TextChecks* into = &found[i];
            pool.emplace_back([into, text, begin, end, length] { *into = checkPiece(text, begin, end, length); });
            started = end;
        }
    } catch (const std::system_error&) {
        found[threads] = checkPiece(text, std::min(length, started), length, length);
    }
    found[0] = checkPiece(text, 0, std::min(length, piece), length);
    for (std::thread& t : pool)
        t.join();
    TextChecks all;
    for (const TextChecks& c : found) {
        all.zeroByte = all.zeroByte || c.zeroByte;
        all.surrogateEscape = all.surrogateEscape || c.surrogateEscape;
    }
    return all;
}

}  // namespace qvsim
