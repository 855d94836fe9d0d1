// The answers of failed opens and closes.
#include "hostsim/faults/fault_answers.h"

namespace qvsim {

Fault openFault(QvDb::OpenMode mode) { return mode == QvDb::kForWrite ? Fault::OpenForWrite : Fault::OpenForRead; }

Qvhx::ErrorStatus refusedOpen(QvDbObject*& obj, QvDb::OpenMode mode)
{
    obj = nullptr;
    return mode == QvDb::kForWrite ? Qvhx::eWasOpenedForRead : Qvhx::eWasOpenedForWrite;
}

Qvhx::ErrorStatus failedClose(QvDbObject& object)
{
    const HostInternalCalls internalCalls;  // the close inside is not another call to count
    const Qvhx::ErrorStatus closed = object.close();
    return closed == Qvhx::eOk ? Qvhx::eInjectedFault : closed;
}

}  // namespace qvsim
