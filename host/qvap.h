// Documents and the document manager, with the reactor that hears of their lifetimes.
#pragma once

#include "qverror.h"
#include "qvhx_export.h"
#include "qvrx.h"

// An open drawing. Modules use it only as an identity.
class QVHX_API QvApDocument : public QvRxObject {
public:
    static QvRxClass* desc();
    virtual const wchar_t* fileName() const = 0;
};

class QVHX_API QvApDocumentIterator : public QvRxObject {
public:
    virtual bool done() = 0;
    virtual void step() = 0;
    virtual QvApDocument* document() = 0;
};

namespace QvAp {
enum DocLockMode : int { kNone = 0, kAutoWrite = 1, kNotLocked = 2, kWrite = 4, kProtectedAutoWrite = 8, kRead = 16, kXWrite = 32 };
}

// Hears of documents. Virtual slots after QvRxObject's seven, in order:
// documentCreateStarted, documentCreated, documentToBeDestroyed, documentDestroyed,
// documentCreateCanceled, documentLockModeWillChange, documentLockModeChangeVetoed,
// documentLockModeChanged, documentBecameCurrent, documentToBeActivated,
// documentToBeDeactivated, documentActivationModified, documentActivated.
class QVHX_API QvApDocManagerReactor : public QvRxObject {
public:
    static QvRxClass* desc();
    virtual void documentCreateStarted(QvApDocument* doc);
    virtual void documentCreated(QvApDocument* doc);
    virtual void documentToBeDestroyed(QvApDocument* doc);
    virtual void documentDestroyed(const wchar_t* fileName);
    virtual void documentCreateCanceled(QvApDocument* doc);
    virtual void documentLockModeWillChange(QvApDocument* doc, QvAp::DocLockMode myCurrentMode,
                                            QvAp::DocLockMode myNewMode,
                                            QvAp::DocLockMode currentMode,
                                            const wchar_t* globalCommandName);
    virtual void documentLockModeChangeVetoed(QvApDocument* doc, const wchar_t* globalCommandName);
    virtual void documentLockModeChanged(QvApDocument* doc, QvAp::DocLockMode myPreviousMode,
                                         QvAp::DocLockMode myCurrentMode,
                                         QvAp::DocLockMode currentMode,
                                         const wchar_t* globalCommandName);
    virtual void documentBecameCurrent(QvApDocument* doc);
    virtual void documentToBeActivated(QvApDocument* doc);
    virtual void documentToBeDeactivated(QvApDocument* doc);
    virtual void documentActivationModified(bool activation);
    virtual void documentActivated(QvApDocument* doc);
};

class QVHX_API QvApDocManager : public QvRxObject {
public:
    static QvRxClass* desc();
    // The document commands run in; null when none is open.
    virtual QvApDocument* curDocument() const = 0;
    virtual QvApDocument* mdiActiveDocument() const = 0;
    virtual int documentCount() const = 0;
    // A new iterator over the open documents; the caller deletes it.
    virtual QvApDocumentIterator* newQvApDocumentIterator() = 0;
    virtual void addReactor(QvApDocManagerReactor* reactor) = 0;
    virtual void removeReactor(QvApDocManagerReactor* reactor) = 0;
};

QVHX_API QvApDocManager* qvDocManagerPtr();
