// The definitions every runtime class of the host repeats: its descriptor, made once on
// first use and kept for the life of the process, and isA answering it.
#pragma once

#include <atomic>

#include "host/qvrx.h"

namespace qvsim::detail {

// A descriptor once made: desc() reads it with no guard of its own (a module asks for
// one with every class test). Made under the guard of a static in `make`, so that two
// threads asking first make one.
template <class Make>
[[gnu::noinline, gnu::cold]] QvRxClass* keepRxClass(std::atomic<QvRxClass*>& kept, Make make)
{
    QvRxClass* cls = make();
    kept.store(cls, std::memory_order_release);
    return cls;
}

// The descriptor kept in `kept`, made by `make` (which makes it once) the first time.
template <class Make>
inline QvRxClass* keptRxClass(std::atomic<QvRxClass*>& kept, Make make)
{
    if (QvRxClass* cls = kept.load(std::memory_order_acquire)) [[likely]]
        return cls;
    return keepRxClass(kept, make);
}

}  // namespace qvsim::detail

// Class::desc(), whose parent descriptor is `parentDesc` (null for the root).
#define QVSIM_RX_DESC(Class, parentDesc)                                                        \
    QvRxClass* Class::desc()                                                                    \
    {                                                                                           \
        static constinit std::atomic<QvRxClass*> kept{nullptr};                                \
        return qvsim::detail::keptRxClass(kept, [] {                                            \
            static QvRxClass* const cls = new QvRxClass(L"" #Class, parentDesc);                \
            return cls;                                                                         \
        });                                                                                     \
    }

// Class::desc() and Class::isA().
#define QVSIM_RX_CLASS(Class, parentDesc) \
    QVSIM_RX_DESC(Class, parentDesc)      \
    QvRxClass* Class::isA() const { return Class::desc(); }
