// Command journals: recording before-states and putting them back.
#include "hostsim/db/undo.h"

#include "hostsim/db/database.h"
#include "hostsim/db/undo_journal.h"

namespace qvsim {

void beginCommand(Database& db)
{
    endCommand(db);
    auto& u = db.undoState();
    auto j = std::make_unique<UndoJournal>();
    j->serial = ++u.commandSerial;
    j->layers = db.layers();
    j->styles = db.styles();
    j->blocks = db.blocks();
    j->ucs = db.ucs();
    j->annotationScale = db.annotationScale();
    j->sysvars = db.sysvars;
    j->extra = db.extra;
    j->modelSpaceSize = db.modelSpace().size();
    j->nextHandle = db.nextHandle();
    u.active = std::move(j);
}

void endCommand(Database& db)
{
    auto& u = db.undoState();
    if (u.active)
        u.done.push_back(std::move(u.active));
}

bool undoLastCommand(Database& db)
{
    if (db.openCount > 0)
        return false;
    endCommand(db);
    auto& u = db.undoState();
    if (u.done.empty())
        return false;
    std::unique_ptr<UndoJournal> j = std::move(u.done.back());
    u.done.pop_back();

    // Latest first, so an object recorded twice ends with its oldest state.
    for (auto it = j->before.rbegin(); it != j->before.rend(); ++it) {
        QvDbImpObject* r = db.object(it->first);
        if (!r)
            continue;
        if (it->second) {
            r->restoreState(*it->second);
            r->id.journaledIn = 0;
        } else {
            db.destroyRecord(it->first);  // added by the command
        }
    }
    db.layers() = std::move(j->layers);
    db.styles() = std::move(j->styles);
    db.blocks() = std::move(j->blocks);
    db.setUcs(j->ucs);
    db.annotationScale() = j->annotationScale;
    db.sysvars = std::move(j->sysvars);
    db.extra = j->extra;
    db.truncateModelSpace(j->modelSpaceSize);
    db.setNextHandle(j->nextHandle);
    return true;
}

}  // namespace qvsim
