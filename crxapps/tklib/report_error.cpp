// The module's error reporter.
#include "crxapps/tklib/report_error.h"

#include "host/qved.h"

namespace {
// Every report names the toolkit's chief header and one fixed line, so that reports
// read the same whichever function raised them.
constexpr const wchar_t* kReportPath = L"crxapps/tklib/utility";
constexpr int kReportLine = 72;
}  // namespace

void reportError(const wchar_t* message)
{
    qvutPrintf(L"\nError: %s@%d %s\n", kReportPath, kReportLine, message ? message : L"");
}
