// A host for in-process tests of the commands' prompts and loops: one drawing open
// from a fixture, the module's string table loaded, input from a queue, output captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crxapps/tscale/dwg_data.h"
#include "host/qvdb.h"
#include "host/qvresbuf.h"
#include "platform/win32/win32.h"

namespace tscale_test {

class TscaleHost : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The string table to use instead of the module's (before SetUp runs).
    std::wstring resourceFile;

    // The fixture's drawing, opened as the current one.
    void openDrawing(const std::string& fixtureName);
    // One input line per element, as a script gives them.
    void input(const std::vector<std::wstring>& lines);
    // Everything printed since the last call.
    std::wstring takeOutput();
    // The object and entity name of a handle of the current drawing.
    QvDbObjectId id(const char* handle) const;
    void name(const char* handle, EntityName out) const;
    // A new selection set of these handles; the caller frees it.
    void makeSet(const std::vector<const char*>& handles, SelectionSet out) const;
    // Sets a variable as SETVAR would, failing the test when the host refuses.
    void setVar(const wchar_t* variable, const wchar_t* value);
    // Marks the command as started by a program (CMDACTIVE 0x20).
    void setProgramCall(bool programCall);

    std::unique_ptr<DwgData> record;  // the drawing's settings, as a new record has them

private:
    std::wstring m_output;
    HINSTANCE m_resources = nullptr;
};

// The number of occurrences of `part` in `text`.
int count(const std::wstring& text, const std::wstring& part);

}  // namespace tscale_test
