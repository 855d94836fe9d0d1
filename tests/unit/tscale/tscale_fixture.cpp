// A host for in-process tests of the commands: drawing, string table, input queue, capture.
#include "tscale_fixture.h"

#include "crxapps/tscale/module_state.h"
#include "hostsim/base/console.h"
#include "hostsim/docs/documents.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/cmdline/transcript.h"
#include "host/qved.h"

namespace tscale_test {

namespace {
// Gives each test a fresh host and takes it apart afterwards, with helpers that feed input, build
// selection sets and set variables in between. SetUp clears input, transcript and variables left
// from before, then loads the string table and the drawing, and only then makes the record from
// the current document. TearDown releases these and checks that no input is left over.
#define TSCALE_WIDEN2(x) L##x
// The extra step expands QVHX_BIN_DIR before the L is pasted on; pasting directly would give the
// name LQVHX_BIN_DIR.
#define TSCALE_WIDEN(x) TSCALE_WIDEN2(x)
const wchar_t* const kModuleStrings = TSCALE_WIDEN(QVHX_BIN_DIR) L"/qvTscaleRes.dll";
}  // namespace

void TscaleHost::SetUp()
{
    HostFixture::SetUp();
    qvsim::resetInput();
    qvsim::resetTranscript();
    qvsim::resetSessionSysvars();
    captureConsole();
    m_resources = LoadLibraryExW(kModuleStrings, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // A failure here leaves SetUp early, yet TearDown still runs, so it has to cope with a null
    // library and no record.
    ASSERT_NE(m_resources, nullptr) << "the module's string table " << qvsim::toUtf8(kModuleStrings);
    setResourceLibraryForTests(m_resources);
    loadFixture("tscale_texts.json");
    record = std::make_unique<DwgData>(nullptr, qvsim::currentDocument());
    qvsim::setCommandActive(true);
}

void TscaleHost::TearDown()
{
    qvsim::setProgramCall(false);
    qvsim::setCommandActive(false);
    // Freed before the check below, so nothing the record holds can be counted as left over.
    record.reset();
    expectNothingHeld();
    EXPECT_EQ(qvsim::inputLeft(), 0u) << "input left over";
    qvsim::resetInput();
    // The module lets go of the handle before the library behind it is freed.
    setResourceLibraryForTests(nullptr);
    if (m_resources)
        FreeLibrary(m_resources);
    HostFixture::TearDown();
}

void TscaleHost::input(const std::vector<std::wstring>& lines)
{
    for (const std::wstring& line : lines)
        qvsim::pushInput(line);
}

void TscaleHost::name(const char* handle, EntityName out) const
{
    ASSERT_EQ(qvdbGetXelName(out, id(handle)), Qvhx::eOk) << handle;
}

void TscaleHost::makeSet(const std::vector<const char*>& handles, SelectionSet out) const
{
    // With no name and no set this makes an empty set; each later call adds one name and writes
    // the result back to the same variable.
    ASSERT_EQ(qvedSSAdd(nullptr, nullptr, out), ResultNormal);
    for (const char* h : handles) {
        EntityName n = {0, 0};
        name(h, n);
        ASSERT_EQ(qvedSSAdd(n, out, out), ResultNormal) << h;
    }
}

void TscaleHost::setVar(const wchar_t* variable, const wchar_t* value)
{
    std::wstring error;
    ASSERT_TRUE(qvsim::setSysvarFromText(variable, value, error)) << qvsim::toUtf8(error);
}

void TscaleHost::setProgramCall(bool programCall) { qvsim::setProgramCall(programCall); }

int count(const std::wstring& text, const std::wstring& part)
{
    int n = 0;
    // Continues after the whole match, so overlaps are not counted: "aa" occurs twice in "aaaa".
    // The part must hold at least one character, as its length moves the search on.
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

}  // namespace tscale_test
