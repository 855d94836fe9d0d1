// The session's answers to work that failed on the way: a command that ran out of
// memory, a SAVE or RENDER that wrote nothing.
#include "hostsim/app/host_session.h"

#include "hostsim/base/console.h"
#include "hostsim/app/out_of_memory.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/db/undo.h"

namespace qvsim {

void HostSession::undoOutOfMemory(const std::wstring& commandName, Database& db)
{
    // Half a command's changes are no drawing anyone asked for: they go back.
    noteResourceFailure();
    const bool undone = undoLastCommand(db);
    message(commandName + L": " + fromUtf8(kOutOfMemory) +
            (undone ? L"; the command was ended and its changes undone." : L"; the command was ended."));
}

void HostSession::noteResourceFailure()
{
    if (inputFromScript())
        setExitCode(kExitResources);
}

void HostSession::noteFailedWrite()
{
    // A person sees the message and tries again; a script goes on, so its exit code
    // must tell that something it asked for was not written.
    if (inputFromScript())
        setExitCode(kExitSave);
}

}  // namespace qvsim
