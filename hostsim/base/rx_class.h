// The definitions every runtime class of the host repeats: its descriptor, made once on
// first use and kept for the life of the process, and isA answering it.
#pragma once

#include "host/qvrx.h"

// Class::desc(), whose parent descriptor is `parentDesc` (null for the root).
#define QVSIM_RX_DESC(Class, parentDesc)                                    \
    QvRxClass* Class::desc()                                                \
    {                                                                       \
        static QvRxClass* cls = new QvRxClass(L"" #Class, parentDesc);      \
        return cls;                                                         \
    }

// Class::desc() and Class::isA().
#define QVSIM_RX_CLASS(Class, parentDesc) \
    QVSIM_RX_DESC(Class, parentDesc)      \
    QvRxClass* Class::isA() const { return Class::desc(); }
