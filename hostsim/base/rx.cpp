// The runtime class machinery: QvRxObject's defaults and class descriptors with their
// protocol extensions.
#include <cstdint>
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
    // The class and its nearest ancestors, nearest first, nulls after the root: a class
    // test compares with each in a row, with no walk through the parents' Impls (a
    // command asks a few for every text). A class's parents never change, so the row
    // made with it stays true.
    static constexpr int kKept = 5;
    const QvRxClass* lineage[kKept] = {};
    // The first ancestor past the row, which answers for the rest; null when the row
    // reaches the root.
    const QvRxClass* beyond = nullptr;
    // The marks of the class and of every ancestor (markOf): a class whose mark is not
    // among them is none of them, told with no compare (a class test that fails, such
    // as a paragraph asked whether it is a text, is as common as one that holds).
    std::uint64_t lineageMarks = 0;
    std::wstring name;
    QvRxClass* parent = nullptr;
    std::map<const QvRxClass*, QvRxObject*> extensions;
};

namespace {

// Which of 64 bits a class's address marks: a few bits of the address itself, so that a
// class test reads nothing of the class it is asked about (a module may ask about any
// pointer). Two classes may share a mark; the compares after tell them apart.
unsigned markShiftOf(const QvRxClass* cls) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(cls) >> 4) & 63u; }

}  // namespace

QvRxClass::QvRxClass(const wchar_t* name, QvRxClass* parent) : m_impl(new Impl)
{
    m_impl->name = name ? name : L"";
    m_impl->parent = parent;
    m_impl->lineage[0] = this;
    m_impl->lineageMarks = std::uint64_t{1} << markShiftOf(this);
    if (!parent)
        return;
    const Impl& above = *parent->m_impl;
    for (int i = 1; i < Impl::kKept; ++i)
        m_impl->lineage[i] = above.lineage[i - 1];
    m_impl->beyond = above.lineage[Impl::kKept - 1];
    m_impl->lineageMarks |= above.lineageMarks;
}

QvRxClass::~QvRxClass() { delete m_impl; }

QVSIM_RX_CLASS(QvRxClass, QvRxObject::desc())
const wchar_t* QvRxClass::name() const { return m_impl->name.c_str(); }
QvRxClass* QvRxClass::myParent() const { return m_impl->parent; }

bool QvRxClass::isDerivedFrom(const QvRxClass* other) const
{
    if (!other)
        return false;
    if (this == other)
        return true;
    const Impl& mine = *m_impl;
    if (((mine.lineageMarks >> markShiftOf(other)) & 1u) == 0)
        return false;
    static_assert(Impl::kKept == 5, "every kept ancestor is compared");
    if (mine.lineage[1] == other || mine.lineage[2] == other || mine.lineage[3] == other || mine.lineage[4] == other)
        return true;
    return mine.beyond && mine.beyond->isDerivedFrom(other);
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
