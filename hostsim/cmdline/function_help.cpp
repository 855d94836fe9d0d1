// qvedSetFunHelp: the help file and topic a command names for itself. A headless host
// shows no help, so it only keeps the last registration per function.
#include <map>
#include <string>

#include "host/qved.h"

namespace {

struct HelpEntry {
    std::wstring file;
    std::wstring topic;
    int command = 0;
};

std::map<std::wstring, HelpEntry>& helpEntries()
{
    static std::map<std::wstring, HelpEntry> entries;
    return entries;
}

}  // namespace

int qvedSetFunHelp(const wchar_t* function, const wchar_t* helpFile, const wchar_t* topic, int command)
{
    if (!function || !*function)
        return ResultError;
    helpEntries()[function] = HelpEntry{helpFile ? helpFile : L"", topic ? topic : L"", command};
    return ResultNormal;
}
