// Which kinds of fault each family of loops injects: the host's own file work in the
// loops over SAVE and RENDER, every other kind in the loops over the commands.
#pragma once

#include <algorithm>
#include <vector>

#include "hostsim/faults/faults.h"

namespace faults_test {

inline const std::vector<qvsim::Fault>& fileKinds()
{
    using qvsim::Fault;
    static const std::vector<Fault> kinds = {Fault::SaveOpen, Fault::SaveWrite, Fault::SaveFsync, Fault::SaveRename,
                                             Fault::FontOpen};
    return kinds;
}

inline std::vector<qvsim::Fault> commandKinds()
{
    std::vector<qvsim::Fault> kinds;
    for (int k = 0; k < qvsim::kFaultKinds; ++k)
        if (std::find(fileKinds().begin(), fileKinds().end(), static_cast<qvsim::Fault>(k)) == fileKinds().end())
            kinds.push_back(static_cast<qvsim::Fault>(k));
    return kinds;
}

}  // namespace faults_test
