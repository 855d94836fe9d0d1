// Storage kept from one call to the next for reuse, lent to one caller at a time.
//
// Work that fills the same buffers again and again (a paragraph parsed, laid out) keeps
// them here, so that it allocates nothing once they have grown. A caller that finds the
// storage lent out (another thread, or a call made inside a call) gets fresh storage of
// its own for that call. Unlike storage kept per thread, nothing is left to destroy
// when a thread ends.
#pragma once

#include <atomic>
#include <optional>

namespace qvsim {

template <class T>
class KeptForReuse {
public:
    class Lease {
    public:
        explicit Lease(KeptForReuse& kept)
            : m_kept(kept), m_lent(!kept.m_lent.exchange(true, std::memory_order_acquire))
        {
            if (!m_lent)
                m_own.emplace();
        }
        ~Lease()
        {
            if (m_lent)
                m_kept.m_lent.store(false, std::memory_order_release);
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        T& operator*() { return m_lent ? m_kept.m_value : *m_own; }
        T* operator->() { return &**this; }

    private:
        KeptForReuse& m_kept;
        const bool m_lent;  // the kept storage, not storage of its own
        std::optional<T> m_own;
    };

private:
    T m_value{};
    std::atomic<bool> m_lent{false};
};

}  // namespace qvsim
