// A guard for the objects an explode yields: each is deleted, and the array's storage released.
#pragma once

#include "host/qvarray.h"
#include "host/qvdb.h"

// Errors: none.

// Owns the array that QvDbEntity::explode fills and every object in it.
class ExplodedEntities {
public:
    ExplodedEntities() = default;
    ~ExplodedEntities() { release(); }
    ExplodedEntities(const ExplodedEntities&) = delete;
    ExplodedEntities& operator=(const ExplodedEntities&) = delete;

    QvArray<QvDbEntity*>& array() { return m_items; }
    int length() const { return m_items.length(); }
    QvDbEntity* operator[](int i) const { return m_items[i]; }

    // Deletes every yielded object and gives the array's storage back; later calls do nothing.
    void release()
    {
        for (int i = 0; i < m_items.length(); ++i)
            delete m_items[i];
        m_items.removeAll();
        m_items.releaseStorage();
    }

private:
    QvArray<QvDbEntity*> m_items;
};
