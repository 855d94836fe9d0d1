// The runtime class machinery: QvRxObject's defaults and class descriptors with their
// protocol extensions.
#include <map>
#include <string>

#include "host/qvrx.h"
#include "hostsim/base/rx_class.h"

// ---- QvRxObject ---------------------------------------------------------------

QvRxObject::~QvRxObject() = default;

QVSIM_RX_CLASS(QvRxObject, nullptr)
QvRxObject* QvRxObject::clone() const { return nullptr; }
Qvhx::ErrorStatus QvRxObject::copyFrom(const QvRxObject*) { return Qvhx::eNotApplicable; }
bool QvRxObject::isEqualTo(const QvRxObject* other) const { return other == this; }

QvRx::Ordering QvRxObject::comparedTo(const QvRxObject* other) const
{
    return other == this ? QvRx::kEqual : QvRx::kNotOrderable;
}

QvRxObject* QvRxObject::subQueryX(const QvRxClass*) const { return nullptr; }

QvRxObject* QvRxObject::queryX(const QvRxClass* pe) const
{
    if (!pe)
        return nullptr;
    if (QvRxObject* own = subQueryX(pe))
        return own;
    const QvRxClass* cls = isA();
    return cls ? cls->queryX(pe) : nullptr;
}

bool QvRxObject::isKindOf(const QvRxClass* cls) const
{
    const QvRxClass* mine = isA();
    return mine && mine->isDerivedFrom(cls);
}

// ---- QvRxClass ----------------------------------------------------------------

struct QvRxClass::Impl {
    std::wstring name;
    QvRxClass* parent = nullptr;
    std::map<const QvRxClass*, QvRxObject*> extensions;
};

QvRxClass::QvRxClass(const wchar_t* name, QvRxClass* parent) : m_impl(new Impl)
{
    m_impl->name = name ? name : L"";
    m_impl->parent = parent;
}

QvRxClass::~QvRxClass() { delete m_impl; }

QVSIM_RX_CLASS(QvRxClass, QvRxObject::desc())
const wchar_t* QvRxClass::name() const { return m_impl->name.c_str(); }
QvRxClass* QvRxClass::myParent() const { return m_impl->parent; }

bool QvRxClass::isDerivedFrom(const QvRxClass* other) const
{
    if (!other)
        return false;
    for (const QvRxClass* c = this; c; c = c->m_impl->parent)
        if (c == other)
            return true;
    return false;
}

QvRxObject* QvRxClass::addX(const QvRxClass* pe, QvRxObject* ext)
{
    QvRxObject*& slot = m_impl->extensions[pe];
    QvRxObject* old = slot;
    slot = ext;
    return old;
}

QvRxObject* QvRxClass::getX(const QvRxClass* pe) const
{
    auto it = m_impl->extensions.find(pe);
    return it == m_impl->extensions.end() ? nullptr : it->second;
}

QvRxObject* QvRxClass::delX(const QvRxClass* pe)
{
    auto it = m_impl->extensions.find(pe);
    if (it == m_impl->extensions.end())
        return nullptr;
    QvRxObject* old = it->second;
    m_impl->extensions.erase(it);
    return old;
}

QvRxObject* QvRxClass::queryX(const QvRxClass* pe) const
{
    for (const QvRxClass* c = this; c; c = c->m_impl->parent)
        if (QvRxObject* ext = c->getX(pe))
            return ext;
    return nullptr;
}
