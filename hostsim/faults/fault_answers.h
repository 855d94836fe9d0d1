// What a failed call answers where the answer takes more than a status: the open that a
// real host refuses because someone else holds the object, and a close that fails.
// Errors: both answer the failure's status; neither can fail itself.
#pragma once

#include "host/qvdb.h"
#include "hostsim/faults/faults.h"

namespace qvsim {

// The kind of an open: read or write.
Fault openFault(QvDb::OpenMode mode);

// An open refused as when another holds the object: for read, a writer has it
// (eWasOpenedForWrite); for write, a reader has it (eWasOpenedForRead). `obj` is null.
Qvhx::ErrorStatus refusedOpen(QvDbObject*& obj, QvDb::OpenMode mode);

// A close that reports a failure (eInjectedFault) after the host has ended the open
// and kept the change, so that a module which checks the answer learns of it and one
// that does not loses nothing.
Qvhx::ErrorStatus failedClose(QvDbObject& object);

}  // namespace qvsim
