// A progress line on the terminal while the host works through many objects: a
// selection over a large drawing, a command walking its selection set.
//
// [X] drawn only when standard output is a terminal, and only once a task has run for
//     a moment (0.5 s): short work, tests and every run into a file or a pipe print
//     exactly what they printed before
// [X] a line of its own below the transcript, redrawn in place at most eight times a
//     second ("Processing objects: 45,000 of 100,000 (45%)"), erased when the task
//     ends and before any transcript output, the cursor going back to the end of the
//     line above: the screen reads as if the line had never been there
// [X] the call made for every object is an inline compare against a threshold; the
//     clock is read once per 256 steps
// [ ] time left, several tasks at once (a new task replaces the running one)
//
// Errors: none; a line that cannot be written is not retried.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace qvsim {

namespace progress_detail {
// The step at which progressAt next looks at the clock; the largest value while no
// task runs, so that the call then costs one compare.
extern std::size_t g_nextCheck;
void check(std::size_t done);
}  // namespace progress_detail

// Starts a task of `total` steps (replacing one that runs). `label` is copied.
void progressBegin(std::wstring_view label, std::size_t total);
// Tells that `done` steps of the running task are done. Cheap enough for every object.
inline void progressAt(std::size_t done)
{
    if (done >= progress_detail::g_nextCheck)
        progress_detail::check(done);
}
// Ends the running task and erases its line; nothing when no task runs.
void progressEnd();
// Erases the line if one is shown (other output follows); the task goes on.
void progressInterrupt();
// True while a task runs.
bool progressRunning();

// Where lines go and when: by default to standard output when it is a terminal,
// after 0.5 s, every 0.125 s. Tests give their own writer and times; a null writer
// restores the default.
struct ProgressSettings {
    std::function<void(std::wstring_view)> write;  // gets "\n", "\r" + line, or kProgressErase
    double delaySeconds = 0.5;
    double intervalSeconds = 0.125;
};
void setProgressSettings(ProgressSettings settings);

// What erases the line: clear it, then up to the line above, as far right as the
// terminal goes (the transcript's next output begins with a line break).
inline constexpr std::wstring_view kProgressErase = L"\r\033[K\033[A\033[999C";

}  // namespace qvsim
