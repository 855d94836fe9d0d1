// A guard for an object opened from the host: the open ends on every way out of a scope.
#pragma once

#include <type_traits>
#include <utility>

#include "host/qvdb.h"

// Errors: open() answers the host's status and holds nothing on failure; closing cannot fail.

// Holds at most one open object of class T (QvDbObject, QvDbEntity, QvDbMText, ...).
// Ending the open closes the object, or deletes it when it is in no database (such an
// object cannot be closed). open() answers the host's status; the guard then holds the
// object only on eOk.
template <class T = QvDbObject>
class OpenObject {
public:
    OpenObject() = default;
    ~OpenObject() { close(); }
    OpenObject(const OpenObject&) = delete;
    OpenObject& operator=(const OpenObject&) = delete;

    // Object form for QvDbObject (no class filter); the typed, class-checked form otherwise.
    Qvhx::ErrorStatus open(QvDbObjectId id, QvDb::OpenMode mode)
    {
        close();
        T* obj = nullptr;
        const Qvhx::ErrorStatus es = qvdbOpenObject(obj, id, mode, false);
        if (es == Qvhx::eOk)
            m_obj = obj;
        return es;
    }

    // Refused unless the object's class derives from `cls`; T must be QvDbObject.
    Qvhx::ErrorStatus open(QvDbObjectId id, const QvRxClass* cls, QvDb::OpenMode mode)
    {
        static_assert(std::is_same_v<T, QvDbObject>, "the class-filtered form yields QvDbObject");
        close();
        QvDbObject* obj = nullptr;
        const Qvhx::ErrorStatus es = qvdbOpenObject(obj, id, cls, mode, false);
        if (es == Qvhx::eOk)
            m_obj = obj;
        return es;
    }

    T* get() const { return m_obj; }
    T* operator->() const { return m_obj; }
    explicit operator bool() const { return m_obj != nullptr; }

    // Ends the open now; later calls do nothing.
    void close()
    {
        T* obj = std::exchange(m_obj, nullptr);
        if (!obj)
            return;
        if (obj->objectId().isNull())
            delete obj;
        else
            obj->close();
    }

private:
    T* m_obj = nullptr;
};
