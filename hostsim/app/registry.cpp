// The system registry and the command stack.
#include "hostsim/app/registry.h"

#include <cwctype>
#include "hostsim/base/rx_class.h"

namespace qvsim {

namespace {
// Compares character by character, so only case pairs of one character each are matched.
bool equalsNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(static_cast<std::wint_t>(a[i])) != std::towupper(static_cast<std::wint_t>(b[i])))
            return false;
    return true;
}
}  // namespace

// Whatever is still entered belongs to the registry and is deleted with it.
SysRegistry::~SysRegistry()
{
    for (auto& [key, obj] : m_entries)
        delete obj;
}

// Null stands for a null key and an unknown one alike. Looking up adds no entry.
QvRxObject* SysRegistry::at(const wchar_t* key) const
{
    if (!key)
        return nullptr;
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second;
}

// The registry takes over `obj`, and the object it displaces passes to the caller undeleted. A new
// key starts as a null slot, so null is the answer then, as it is for a null key.
QvRxObject* SysRegistry::atPut(const wchar_t* key, QvRxObject* obj)
{
    if (!key)
        return nullptr;
    QvRxObject*& slot = m_entries[key];
    QvRxObject* old = slot;
    slot = obj;
    return old;
}

// Takes the entry out without deleting the object, which is the caller's from then on.
QvRxObject* SysRegistry::remove(const wchar_t* key)
{
    if (!key)
        return nullptr;
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    QvRxObject* old = it->second;
    m_entries.erase(it);
    return old;
}

// The registry is built on first use and owns the command stack and the loader.
SysRegistry& sysRegistry()
{
    // Runs once, on the first call. The registry is held by a plain pointer and not destroyed at
    // exit, so code that runs late in the shutdown can still reach it.
    static SysRegistry* registry = [] {
        auto* r = new SysRegistry;
        r->atPut(QVED_COMMAND_STACK, new CommandStack);
        r->atPut(QVRX_DYNAMIC_LINKER, new ModuleLoader);
        return r;
    }();
    return *registry;
}

// The cast is unchecked: the entry under this key must stay the object that sysRegistry() put
// there. The same goes for the loader below.
CommandStack& commandStack() { return *static_cast<CommandStack*>(sysRegistry().at(QVED_COMMAND_STACK)); }
ModuleLoader& moduleLoader() { return *static_cast<ModuleLoader*>(sysRegistry().at(QVRX_DYNAMIC_LINKER)); }

// Names must be unique across all groups, not just within one: a second "line" is refused when
// "LINE" exists. A local name is compared only with other local names.
Qvhx::ErrorStatus CommandStack::addCommand(const wchar_t* group, const wchar_t* globalName,
                                           const wchar_t* localName, std::int32_t flags,
                                           QvRxFunctionPtr function, QvEdUIContext*, int, void*,
                                           QvEdCommand**)
{
    if (!group || !globalName || !*globalName || !function)
        return Qvhx::eInvalidInput;
    const std::wstring global = globalName;
    // A command without a local name is stored with an empty one and can be reached only as "_"
    // and its global name. Empty names do not clash with each other.
    const std::wstring local = (localName && *localName) ? localName : L"";
    for (const RegisteredCommand& c : m_commands)
        if (equalsNoCase(c.globalName, global) || (!local.empty() && equalsNoCase(c.localName, local)))
            return Qvhx::eDuplicateKey;
    // Adding may move the whole list, so a pointer from find() holds only until the next add or
    // remove.
    m_commands.push_back({group, global, local, flags, function});
    return Qvhx::eOk;
}

Qvhx::ErrorStatus CommandStack::removeCmd(const wchar_t* group, const wchar_t* globalName)
{
    if (!group || !globalName)
        return Qvhx::eInvalidInput;
    // The group must match in case, the name need not. Stopping at the first match is enough,
    // since addCommand() lets no global name in twice.
    for (auto it = m_commands.begin(); it != m_commands.end(); ++it)
        if (it->group == group && equalsNoCase(it->globalName, globalName)) {
            m_commands.erase(it);
            return Qvhx::eOk;
        }
    return Qvhx::eKeyNotFound;
}

Qvhx::ErrorStatus CommandStack::removeGroup(const wchar_t* group)
{
    if (!group)
        return Qvhx::eInvalidInput;
    // The size before tells whether anything went: an unchanged count means there was no such
    // group.
    const auto before = m_commands.size();
    std::erase_if(m_commands, [&](const RegisteredCommand& c) { return c.group == group; });
    return m_commands.size() == before ? Qvhx::eKeyNotFound : Qvhx::eOk;
}

const RegisteredCommand* CommandStack::find(const std::wstring& typed) const
{
    if (typed.empty())
        return nullptr;
    // The underscore selects global names only: "_line" looks for "line" and does not fall back to
    // local names. A lone "_" finds nothing, as no global name is empty.
    if (typed[0] == L'_') {
        const std::wstring global = typed.substr(1);
        for (const RegisteredCommand& c : m_commands)
            if (equalsNoCase(c.globalName, global))
                return &c;
        return nullptr;
    }
    for (const RegisteredCommand& c : m_commands)
        if (!c.localName.empty() && equalsNoCase(c.localName, typed))
            return &c;
    return nullptr;
}

// Case counts here, as in removeCmd() and removeGroup().
bool CommandStack::hasGroup(const std::wstring& group) const
{
    for (const RegisteredCommand& c : m_commands)
        if (c.group == group)
            return true;
    return false;
}

}  // namespace qvsim

// ---- the registry's classes -----------------------------------------------------

QVSIM_RX_DESC(QvRxDictionary, QvRxObject::desc())

QVSIM_RX_DESC(QvRxDynamicLinker, QvRxObject::desc())

QVSIM_RX_DESC(QvEdCommandStack, QvRxObject::desc())

QvRxDictionary* qvrxSysRegistry() { return &qvsim::sysRegistry(); }

bool qvrxRegisterAppMDIAware(void* appId) { return appId != nullptr; }
