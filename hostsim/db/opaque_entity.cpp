// Entities of kinds the host does not model: their runtime classes, one per type name.
#include "hostsim/db/opaque_entity.h"

#include <map>
#include <mutex>

#include "host/qvdb.h"

namespace qvsim {

QvRxClass* opaqueClass(const std::wstring& typeName)
{
    // Classes live as long as the process, as the host's own classes do.
    static std::mutex lock;
    static auto* classes = new std::map<std::wstring, QvRxClass*>;
    std::lock_guard<std::mutex> hold(lock);
    QvRxClass*& cls = (*classes)[typeName];
    if (!cls)
        cls = new QvRxClass(typeName.c_str(), QvDbEntity::desc());
    return cls;
}

}  // namespace qvsim
