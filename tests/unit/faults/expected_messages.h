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

// A summary line with a count ("12 text object(s) scaled.", "... not scaled: ..."): its
// number depends on what the failure let the command do.
bool isSummaryLine(const std::wstring& line);

// The lines of `faulted` that are neither a line of `clean` (exactly, numbers and all)
// nor an error of `kind` nor another line the failure explains; empty when all are
// accounted for. A summary line is accounted for only by `summaries`, the summary
// lines the run's outcome allows: never by the run without the fault.
std::vector<std::wstring> unexplainedLines(const std::vector<std::wstring>& faulted,
                                           const std::vector<std::wstring>& clean, qvsim::Fault kind,
                                           const std::set<std::wstring>& summaries = {});

}  // namespace faults_test
