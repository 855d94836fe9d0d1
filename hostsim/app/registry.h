// The system registry, the command stack and the module loader behind it.
//
// [X] system registry (a dictionary) with QVRX_DYNAMIC_LINKER and QVED_COMMAND_STACK
// [X] command stack: add a command, remove one or a whole group, find by local name
//     or "_" + global name, case-insensitively
// [X] module loading: version check (major 21), load message with an application
//     handle, unload message; a module that has not unlocked itself stays loaded
// [ ] demand loading, command reactors, UI contexts
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/qved.h"
#include "host/qvrx.h"

namespace qvsim {

class SysRegistry final : public QvRxDictionary {
public:
    ~SysRegistry() override;
    QvRxClass* isA() const override { return QvRxDictionary::desc(); }
    QvRxObject* at(const wchar_t* key) const override;
    QvRxObject* atPut(const wchar_t* key, QvRxObject* obj) override;
    QvRxObject* remove(const wchar_t* key) override;
    std::uint32_t numEntries() const override { return static_cast<std::uint32_t>(m_entries.size()); }

private:
    std::map<std::wstring, QvRxObject*> m_entries;
};

struct RegisteredCommand {
    std::wstring group;
    std::wstring globalName;
    std::wstring localName;
    std::int32_t flags = 0;
    QvRxFunctionPtr function = nullptr;
};

class CommandStack final : public QvEdCommandStack {
public:
    QvRxClass* isA() const override { return QvEdCommandStack::desc(); }
    Qvhx::ErrorStatus addCommand(const wchar_t* group, const wchar_t* globalName,
                                 const wchar_t* localName, std::int32_t flags,
                                 QvRxFunctionPtr function, QvEdUIContext* context, int functionCode,
                                 void* resourceHandle, QvEdCommand** command) override;
    Qvhx::ErrorStatus removeCmd(const wchar_t* group, const wchar_t* globalName) override;
    Qvhx::ErrorStatus removeGroup(const wchar_t* group) override;

    // `typed` is what the user typed: a local name, or "_" + a global name.
    const RegisteredCommand* find(const std::wstring& typed) const;
    const std::vector<RegisteredCommand>& commands() const { return m_commands; }
    bool hasGroup(const std::wstring& group) const;

private:
    std::vector<RegisteredCommand> m_commands;
};

// One loaded module; its address is the application handle the module is given.
struct LoadedModule {
    std::string path;      // as resolved, UTF-8
    std::string fileName;  // the last path component
    void* library = nullptr;
    QvRxEntryPointFn entryPoint = nullptr;
    bool locked = true;
};

class ModuleLoader final : public QvRxDynamicLinker {
public:
    QvRxClass* isA() const override { return QvRxDynamicLinker::desc(); }
    bool unlockApplication(void* appId) const override;
    bool lockApplication(void* appId) const override;
    bool isApplicationLocked(const wchar_t* moduleName) const override;

    // Loads and initialises a module; on failure answers false with the reason.
    bool load(const std::string& path, std::string& error);
    // By file name or path. Refused while the module is locked.
    bool unload(const std::string& nameOrPath, std::string& error);
    // Unloads every module that allows it (at exit); locked ones are left mapped.
    void unloadAll();
    const std::vector<std::unique_ptr<LoadedModule>>& modules() const { return m_modules; }

private:
    LoadedModule* find(const std::string& nameOrPath) const;
    std::vector<std::unique_ptr<LoadedModule>> m_modules;
};

SysRegistry& sysRegistry();
CommandStack& commandStack();
ModuleLoader& moduleLoader();

}  // namespace qvsim
