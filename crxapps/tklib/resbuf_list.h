// A guard for a result-buffer list obtained from the host, and the lookup of a group in it.
#pragma once

#include <utility>

#include "host/qvresbuf.h"

// Errors: none; findGroup answers null when the group is missing.

// Owns a list (or a single node) and releases it with qvutRelRb on every way out.
class ResbufList {
public:
    explicit ResbufList(resbuf* head = nullptr) : m_head(head) {}
    ~ResbufList() { release(); }
    ResbufList(const ResbufList&) = delete;
    ResbufList& operator=(const ResbufList&) = delete;

    resbuf* get() const { return m_head; }
    resbuf* operator->() const { return m_head; }
    explicit operator bool() const { return m_head != nullptr; }

    // Releases the list now; later calls do nothing.
    void release()
    {
        if (resbuf* head = std::exchange(m_head, nullptr))
            qvutRelRb(head);
    }

private:
    resbuf* m_head = nullptr;
};

// The first node with this group code, walking from `list`; null when there is none.
inline const resbuf* findGroup(const resbuf* list, short groupCode)
{
    for (const resbuf* node = list; node; node = node->rbnext)
        if (node->restype == groupCode)
            return node;
    return nullptr;
}
