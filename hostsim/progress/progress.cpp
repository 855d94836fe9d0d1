// The progress line: when it is drawn, what it says, and erasing it.
#include "hostsim/progress/progress.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

#include "hostsim/base/console.h"

#if !defined(_WIN32)
#  include <unistd.h>
#endif

namespace qvsim {

namespace progress_detail {
// Holds the largest count while nothing runs. progressBegin sets it to 256, and a check during a
// run moves it 256 past the count it was given: a check at 1000 leaves 1256.
std::size_t g_nextCheck = std::numeric_limits<std::size_t>::max();
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kStepsPerClockRead = 256;
constexpr std::size_t kIdle = std::numeric_limits<std::size_t>::max();

struct State {
    ProgressSettings settings;
    bool running = false;
    bool shown = false;
    std::wstring label;
    std::size_t total = 0;
    Clock::time_point start;
    Clock::time_point lastDraw;
};

State& state()
{
    static State s;
    return s;
}

bool outputIsTerminal()
{
#if !defined(_WIN32)
    static const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    return terminal;
#else
    return false;
#endif
}

// An installed writer takes the text in place of stdout. The flush matters because a progress line
// ends without a newline and could otherwise wait in the buffer.
void write(std::wstring_view text)
{
    State& s = state();
    if (s.settings.write) {
        s.settings.write(text);
        return;
    }
    const std::string utf8 = toUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

bool enabled() { return state().settings.write || outputIsTerminal(); }

// A comma goes in wherever the digits left are a multiple of three: 1234567 gets one with six left
// and one with three left, giving 1,234,567.
std::wstring grouped(std::size_t n)
{
    const std::wstring digits = std::to_wstring(n);
    std::wstring out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += L',';
        out += digits[i];
    }
    return out;
}

void draw(std::size_t done)
{
    State& s = state();
    // A count past the total is held to it, so the percentage stops at 100. The division rounds
    // down (999 of 1000 shows 99%), and a total of zero shows 100%.
    const std::size_t shownDone = done < s.total ? done : s.total;
    const std::size_t percent = s.total ? shownDone * 100 / s.total : 100;
    // The transcript's last line stays as it is: the progress takes a line below it.
    if (!s.shown)
        write(L"\n");
    // "\033[K" clears what a longer earlier line left to the right.
    write(L"\r" + s.label + L": " + grouped(shownDone) + L" of " + grouped(s.total) + L" (" +
          std::to_wstring(percent) + L"%)\033[K");
    s.shown = true;
}

std::chrono::duration<double> seconds(double v) { return std::chrono::duration<double>(v); }

}  // namespace

namespace progress_detail {

void check(std::size_t done)
{
    State& s = state();
    if (!s.running) {
        g_nextCheck = kIdle;
        return;
    }
    // Moved on before the time tests, so a check that comes too early to draw also puts off the
    // next clock reading.
    g_nextCheck = done + kStepsPerClockRead;
    const Clock::time_point now = Clock::now();
    // After progressInterrupt this test applies again, still measured from the start, so a run
    // already past its delay redraws at its next check without waiting out the interval.
    if (!s.shown && now - s.start < seconds(s.settings.delaySeconds))
        return;
    if (s.shown && now - s.lastDraw < seconds(s.settings.intervalSeconds))
        return;
    s.lastDraw = now;
    draw(done);
}

}  // namespace progress_detail

void progressBegin(std::wstring_view label, std::size_t total)
{
    // Runs do not nest: an earlier one is ended and its line erased, even if the new one will show
    // nothing.
    progressEnd();
    if (!enabled())
        return;
    State& s = state();
    s.running = true;
    s.label.assign(label);
    s.total = total;
    s.start = s.lastDraw = Clock::now();
    progress_detail::g_nextCheck = kStepsPerClockRead;
}

void progressEnd()
{
    progressInterrupt();
    state().running = false;
    progress_detail::g_nextCheck = kIdle;
}

// Erases the line but leaves the run going, so a later check can draw it again.
void progressInterrupt()
{
    State& s = state();
    if (!s.shown)
        return;
    write(kProgressErase);
    s.shown = false;
}

bool progressRunning() { return state().running; }

void setProgressSettings(ProgressSettings settings)
{
    // Ended before the settings change, so the line is erased through the same writer that drew
    // it.
    progressEnd();
    state().settings = std::move(settings);
}

}  // namespace qvsim
