// Reading a drawing now or as it was before its last commands, from the undo journals.
#include "hostsim/render/drawing_view.h"

#include <algorithm>

#include "hostsim/db/undo_journal.h"

namespace qvsim {

DrawingView DrawingView::current(const Database& db) { return DrawingView(db); }

DrawingView DrawingView::beforeCommands(const Database& db, std::size_t commands)
{
    DrawingView view(db);
    const auto& done = db.undoState().done;
    const std::size_t n = std::min(commands, done.size());
    if (n == 0)
        return view;
    // Latest journal first, so that a field touched by several commands ends with its
    // value from before the oldest of them.
    for (std::size_t i = 0; i < n; ++i) {
        const UndoJournal& j = *done[done.size() - 1 - i];
        for (std::uint32_t index : j.added)
            view.m_earlier[index] = nullptr;
        copyJournalFields(j, [&](std::uint32_t index) -> QvDbImpObject* {
            auto [it, fresh] = view.m_earlier.try_emplace(index);
            if (fresh) {
                const QvDbImpObject* now = db.object(index);
                if (!now)
                    return nullptr;
                it->second = now->cloneState();
            }
            return it->second.get();
        });
        if (j.wide.blocks)
            view.m_blocks = &*j.wide.blocks;
    }
    const UndoJournal& oldest = *done[done.size() - n];
    view.m_modelSpaceSize = std::min(oldest.modelSpaceSize, db.modelSpace().size());
    view.m_commandsBack = n;
    return view;
}

const QvDbImpObject* DrawingView::record(std::uint32_t index) const
{
    const QvDbImpObject* r = nullptr;
    if (auto it = m_earlier.find(index); it != m_earlier.end())
        r = it->second.get();
    else
        r = m_db->object(index);
    return r && !r->erased ? r : nullptr;
}

const BlockDefinition* DrawingView::blockOf(NameRef name) const
{
    if (!name)
        return nullptr;
    for (const BlockDefinition& b : *m_blocks)
        if (b.name && sameName(*b.name, *name))
            return &b;
    return nullptr;
}

}  // namespace qvsim
