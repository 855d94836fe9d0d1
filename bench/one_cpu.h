// Keeps the calling thread on the processor it runs on for as long as the object lives.
//
// A command runs on one thread; left free to move between processors, the same build
// timed twice at a million texts came out up to twice as slow in one process as in the
// next. Held while a command benchmark times its runs, it makes the runs comparable.
// Where the thread's processors cannot be read or set, nothing changes.
#pragma once

namespace qvbench {

class OneCpu {
public:
    OneCpu();
    ~OneCpu();
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

private:
    struct Saved;
    Saved* m_saved = nullptr;  // the processors the thread had; null when unchanged
};

}  // namespace qvbench
