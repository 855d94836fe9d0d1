// A host for in-process tests of the commands' prompts and loops: the shared fresh host
// with the commands' fixture drawing current, the module's string table loaded, input
// from a queue and output captured.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "crxapps/tscale/dwg_data.h"
#include "host/qvdb.h"
#include "host/qvresbuf.h"
#include "platform/win32/win32.h"
#include "tests/support/host_fixture.h"

namespace tscale_test {

class TscaleHost : public qvtest::HostFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // One input line per element, as a script gives them.
    void input(const std::vector<std::wstring>& lines);
    // Everything printed since the last call.
    std::wstring takeOutput() { return takeConsole(); }
    QvDbObjectId id(const char* handle) const { return idOf(handle); }
    void name(const char* handle, EntityName out) const;
    // A new selection set of these handles; the caller frees it.
    void makeSet(const std::vector<const char*>& handles, SelectionSet out) const;
    // Sets a variable as SETVAR would, failing the test when the host refuses.
    void setVar(const wchar_t* variable, const wchar_t* value);
    // Marks the command as started by a program (CMDACTIVE 0x20).
    void setProgramCall(bool programCall);

    // The drawing's settings, as a new record has them.
    std::unique_ptr<DwgData> record;

private:
    HINSTANCE m_resources = nullptr;
};

// The number of occurrences of `part` in `text`.
int count(const std::wstring& text, const std::wstring& part);

}  // namespace tscale_test
