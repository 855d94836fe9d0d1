// The session's answers to work that failed on the way: a command that ran out of
// memory or measured with a stand-in font, a SAVE or RENDER that wrote nothing.
#include "hostsim/app/host_session.h"

#include "hostsim/app/out_of_memory.h"
#include "hostsim/base/console.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/db/undo.h"

namespace qvsim {

void HostSession::undoFailedCommand(const std::wstring& commandName, Database& db, const std::string& reason,
                                    bool endedEarly)
{
    // Half a command's changes, or changes made from a stand-in font's measures, are
    // no drawing anyone asked for: they go back.
    noteResourceFailure();
    const bool undone = undoLastCommand(db);
    std::wstring text = commandName + L": " + fromUtf8(reason);
    if (endedEarly)
        text += undone ? L"; the command was ended and its changes undone." : L"; the command was ended.";
    else
        text += undone ? L"; its changes were undone." : L".";
    message(text);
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
