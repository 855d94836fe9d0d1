// What one command changed: each touched object's state before its first change, the
// objects it added, and the small drawing-wide state as it was when the command began.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "hostsim/db/database.h"

namespace qvsim {

struct UndoJournal {
    std::uint64_t serial = 0;
    // Record index and its state before the command; null state: added by the command.
    std::vector<std::pair<std::uint32_t, std::unique_ptr<QvDbImpObject>>> before;

    std::vector<Layer> layers;
    std::vector<TextStyle> styles;
    std::vector<BlockDefinition> blocks;
    Ucs ucs;
    AnnotationScale annotationScale;
    std::map<std::wstring, SysvarValue> sysvars;
    ExtraFieldsPtr extra;
    std::size_t modelSpaceSize = 0;
    std::uint64_t nextHandle = 1;
};

}  // namespace qvsim
