// The host's growable array, used where a host call fills a list for the caller.
#pragma once

#include <cstddef>
#include <vector>

template <class T>
class QvArray {
public:
    QvArray() = default;
    int length() const { return static_cast<int>(m_items.size()); }
    int logicalLength() const { return length(); }
    bool isEmpty() const { return m_items.empty(); }
    T& operator[](int i) { return m_items[static_cast<std::size_t>(i)]; }
    const T& operator[](int i) const { return m_items[static_cast<std::size_t>(i)]; }
    T& at(int i) { return m_items.at(static_cast<std::size_t>(i)); }
    const T& at(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    int append(const T& value) { m_items.push_back(value); return length() - 1; }
    QvArray& setLogicalLength(int n) { m_items.resize(static_cast<std::size_t>(n < 0 ? 0 : n)); return *this; }
    QvArray& removeAll() { m_items.clear(); return *this; }
    // Gives the storage back; the array stays usable.
    void releaseStorage() { std::vector<T>().swap(m_items); }
    T* asArrayPtr() { return m_items.data(); }
    const T* asArrayPtr() const { return m_items.data(); }

private:
    std::vector<T> m_items;
};
