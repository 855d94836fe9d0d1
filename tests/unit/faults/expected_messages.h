// What a run under a fault may print: the module's error texts for a failed call of each
// kind, and the lines besides those of the run without the fault.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "hostsim/faults/faults.h"

namespace faults_test {

// The line start of every error the module reports.
inline const wchar_t* const kErrorPrefix = L"Error: crxapps/tklib/utility@72 ";

// The error texts the module's failure handling gives when a call of `kind` fails.
const std::set<std::wstring>& errorsFor(qvsim::Fault kind);

// The lines of `faulted` that are neither a line of `clean` (numbers aside) nor an
// error of `kind` nor another line the failure explains; empty when all are accounted for.
std::vector<std::wstring> unexplainedLines(const std::vector<std::wstring>& faulted,
                                           const std::vector<std::wstring>& clean, qvsim::Fault kind);

}  // namespace faults_test
