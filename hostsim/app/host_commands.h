// The table of host commands: one entry per command with its aliases, its usage and
// what it does, so that dispatch, HELP and HELP NAME read the same table.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qvsim {

struct HostCommand {
    std::wstring name;                  // upper case
    std::vector<std::wstring> aliases;  // upper case
    std::wstring usage;                 // "SAVE [file]"
    std::wstring summary;               // one line: what it does
    std::function<void(const std::wstring& args)> handler;
};

// The entry named by a command name or an alias (any case, an optional leading "_");
// null when none.
const HostCommand* findHostCommand(const std::vector<HostCommand>& table, const std::wstring& name);

}  // namespace qvsim
