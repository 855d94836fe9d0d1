// The bytes of a journal's entries: a growing buffer whose next entry is written in place.
//
// An entry is encoded as its fields are compared, straight into the room at the end, and
// kept only when a field differed: a command closes thousands of objects, and a vector's
// insert of each entry from a buffer on the stack was a third of what the compare cost.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace qvsim {

class JournalBytes {
public:
    using value_type = std::byte;
    using iterator = std::byte*;
    using const_iterator = const std::byte*;

    JournalBytes() = default;
    JournalBytes(const JournalBytes&) = delete;
    JournalBytes& operator=(const JournalBytes&) = delete;

    std::byte* data() { return m_bytes.get(); }
    const std::byte* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    std::byte* begin() { return m_bytes.get(); }
    std::byte* end() { return m_bytes.get() + m_size; }
    const std::byte* begin() const { return m_bytes.get(); }
    const std::byte* end() const { return m_bytes.get() + m_size; }

    // At least `n` writable bytes after the last one kept, which `keep` then counts in.
    // Inline while the room is there, as it nearly always is.
    [[gnu::always_inline]] std::byte* room(std::size_t n)
    {
        if (m_capacity - m_size < n)
            grow(m_size + n);
        return m_bytes.get() + m_size;
    }
    void keep(std::size_t n) { m_size += n; }

    // The bytes [first, last), from outside this buffer, put in before `at`.
    void insert(const std::byte* at, const std::byte* first, const std::byte* last)
    {
        const auto place = static_cast<std::size_t>(at - data());
        const auto n = static_cast<std::size_t>(last - first);
        if (n == 0)
            return;
        room(n);  // may move the bytes: `at` was taken as a place first
        std::byte* p = data() + place;
        std::memmove(p + n, p, m_size - place);
        std::memcpy(p, first, n);
        m_size += n;
    }

    void shrink_to_fit()
    {
        if (m_capacity == m_size)
            return;
        reallocate(m_size);
    }

private:
    struct Free {
        void operator()(std::byte* p) const { std::free(p); }
    };
    // Doubles, as a vector does, so that a command's entries are moved a few times at most;
    // by realloc, which moves a large buffer's pages rather than copying its bytes.
    void grow(std::size_t need) { reallocate(need > 2 * m_capacity ? need : 2 * m_capacity); }
    void reallocate(std::size_t capacity)
    {
        if (capacity == 0) {
            m_bytes.reset();
        } else {
            void* bytes = std::realloc(m_bytes.get(), capacity);
            if (!bytes)
                throw std::bad_alloc();
            (void)m_bytes.release();
            m_bytes.reset(static_cast<std::byte*>(bytes));
        }
        m_capacity = capacity;
    }

    std::unique_ptr<std::byte, Free> m_bytes;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

}  // namespace qvsim
