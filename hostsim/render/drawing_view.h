// What a picture reads of a drawing: its model space, block definitions and records,
// either as they are now or as they were before the last commands.
//
// The state before a command comes from the undo journals the database keeps anyway
// (hostsim/db/undo.h): each journal holds the earlier values of the fields a command
// changed, the objects it added, the size model space had and the block table when the
// command changed it. A before picture copies the touched records and writes the
// earlier values onto the copies. So it costs nothing while commands run, needs no
// call before each command, and follows UNDO (an undone command is no longer "last").
// Text styles and the drawing folder are read as they are now (commands do not change
// them).
//
// Error contract: never fails; asking for more commands than were recorded goes back
// as far as the journals reach (commandsBack() tells how far). A view holds pointers
// into the database: use it before the drawing changes again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "hostsim/db/database.h"

namespace qvsim {

class DrawingView {
public:
    // The drawing as it is.
    static DrawingView current(const Database& db);
    // The drawing as it was before its last `commands` finished commands.
    static DrawingView beforeCommands(const Database& db, std::size_t commands);

    const Database& database() const { return *m_db; }
    // The record at an index as this view sees it; null when none, erased, or added later.
    const QvDbImpObject* record(std::uint32_t index) const;
    // Model-space record indices in drawing order (erased ones included: record() hides them).
    std::span<const std::uint32_t> modelSpace() const
    {
        return std::span<const std::uint32_t>(m_db->modelSpace()).first(m_modelSpaceSize);
    }
    // A block definition by name, as this view sees the block table; null when none.
    const BlockDefinition* blockOf(NameRef name) const;
    // How many commands this view went back (0 for the current drawing).
    std::size_t commandsBack() const { return m_commandsBack; }

private:
    explicit DrawingView(const Database& db)
        : m_db(&db), m_modelSpaceSize(db.modelSpace().size()), m_blocks(&db.blocks())
    {
    }

    const Database* m_db;
    std::size_t m_modelSpaceSize;  // model space of the past is a prefix of today's
    const std::vector<BlockDefinition>* m_blocks;
    // Earlier states by record index; a null state hides a record added since.
    std::unordered_map<std::uint32_t, std::unique_ptr<QvDbImpObject>> m_earlier;
    std::size_t m_commandsBack = 0;
};

}  // namespace qvsim
