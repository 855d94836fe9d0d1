// The runtime class machinery, the system registry, the dynamic linker and module entry.
#pragma once

#include <cstdint>

#include "qverror.h"
#include "qvhx_export.h"

class QvRxClass;

namespace QvRx {
enum Ordering : int { kLessThan = -1, kEqual = 0, kGreaterThan = 1, kNotOrderable = 2 };

// Messages the host sends to a module's entry point.
enum AppMsgCode : std::int32_t {
    kNullMsg = 0,
    kInitAppMsg = 1,
    kUnloadAppMsg = 2,
};

// Answers of a module's entry point.
enum AppRetCode : std::int32_t {
    kRetOK = 0,
    kRetError = 3,
};
}  // namespace QvRx

// Base of every runtime object. Virtual slots, in order: destructor, isA, clone,
// copyFrom, isEqualTo, comparedTo, subQueryX.
class QVHX_API QvRxObject {
public:
    virtual ~QvRxObject();
    virtual QvRxClass* isA() const;
    virtual QvRxObject* clone() const;
    virtual Qvhx::ErrorStatus copyFrom(const QvRxObject* other);
    virtual bool isEqualTo(const QvRxObject* other) const;
    virtual QvRx::Ordering comparedTo(const QvRxObject* other) const;

    static QvRxClass* desc();
    // The protocol extension of class `pe` for this object: what the object itself
    // offers (subQueryX) or else what is registered on its class or a parent class.
    QvRxObject* queryX(const QvRxClass* pe) const;
    bool isKindOf(const QvRxClass* cls) const;

protected:
    QvRxObject() = default;
    virtual QvRxObject* subQueryX(const QvRxClass* pe) const;
};

// A class descriptor: its name, its parent and its protocol extensions.
class QVHX_API QvRxClass : public QvRxObject {
public:
    QvRxClass(const wchar_t* name, QvRxClass* parent);
    ~QvRxClass() override;
    QvRxClass* isA() const override;
    static QvRxClass* desc();

    const wchar_t* name() const;
    QvRxClass* myParent() const;
    // True when this class is `other` or one of its descendants.
    bool isDerivedFrom(const QvRxClass* other) const;
    // Registers `ext` as this class' protocol extension of class `pe`; answers the
    // one it replaces, or null. The class does not own extensions.
    QvRxObject* addX(const QvRxClass* pe, QvRxObject* ext);
    QvRxObject* getX(const QvRxClass* pe) const;
    QvRxObject* delX(const QvRxClass* pe);
    // Looks up `pe` on this class, then on its parents.
    QvRxObject* queryX(const QvRxClass* pe) const;

private:
    struct Impl;
    Impl* m_impl;
};

// A dictionary of runtime objects by key; the system registry is one.
class QVHX_API QvRxDictionary : public QvRxObject {
public:
    static QvRxClass* desc();
    virtual QvRxObject* at(const wchar_t* key) const = 0;
    // Stores `obj` under `key` and answers what was there; the dictionary owns values.
    virtual QvRxObject* atPut(const wchar_t* key, QvRxObject* obj) = 0;
    virtual QvRxObject* remove(const wchar_t* key) = 0;
    virtual std::uint32_t numEntries() const = 0;
};

// The host's module loader. A module is locked when loaded; it unlocks itself to
// allow unloading.
class QVHX_API QvRxDynamicLinker : public QvRxObject {
public:
    static QvRxClass* desc();
    virtual bool unlockApplication(void* appId) const = 0;
    virtual bool lockApplication(void* appId) const = 0;
    virtual bool isApplicationLocked(const wchar_t* moduleName) const = 0;
};

QVHX_API QvRxDictionary* qvrxSysRegistry();
// The system's library loader tells the host of a library it could not load for a
// module (the path it looked at, and the system error code), so that the host can name
// it when the module then fails to initialise. Sent by the loader, not by modules.
QVHX_API void qvrxNoteLibraryNotLoaded(const wchar_t* path, std::uint32_t error);
// Declares the module able to work with several open documents.
QVHX_API bool qvrxRegisterAppMDIAware(void* appId);

// Registry keys.
#define QVRX_DYNAMIC_LINKER L"DynamicLinker"
#define QVED_COMMAND_STACK L"QVHX_REGISTERED_COMMANDS"

// The entry points a module exports (declared here so host and module agree).
extern "C" {
typedef std::int32_t (*QvRxEntryPointFn)(std::int32_t message, void* appId);
typedef std::uint32_t (*QvRxApiVersionFn)(std::uint32_t value);
}
// The host interface's major version, carried in the upper 16 bits of the version answer.
constexpr std::uint32_t kQvhxApiMajorVersion = 21;
