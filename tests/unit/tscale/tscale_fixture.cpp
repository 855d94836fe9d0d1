// A host for in-process tests of the commands: drawing, string table, input queue, capture.
#include "tscale_fixture.h"

#include "crxapps/tscale/module_state.h"
#include "hostsim/app/accounting.h"
#include "hostsim/app/console.h"
#include "hostsim/app/documents.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/files/drawing_file.h"
#include "host/qved.h"

namespace tscale_test {

namespace {
#define TSCALE_WIDEN2(x) L##x
#define TSCALE_WIDEN(x) TSCALE_WIDEN2(x)
const wchar_t* const kModuleStrings = TSCALE_WIDEN(QVHX_BIN_DIR) L"/qvTscaleRes.dll";
}  // namespace

void TscaleHost::SetUp()
{
    qvsim::resetInput();
    qvsim::resetTranscript();
    qvsim::resetSessionSysvars();
    qvsim::setConsoleCapture(&m_output);
    const std::wstring file = resourceFile.empty() ? std::wstring(kModuleStrings) : resourceFile;
    m_resources = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_resources, nullptr) << "string table " << qvsim::toUtf8(file);
    setResourceLibraryForTests(m_resources);
    openDrawing("tscale_texts.json");
    qvsim::setCommandActive(true);
}

void TscaleHost::TearDown()
{
    qvsim::setProgramCall(false);
    qvsim::setCommandActive(false);
    record.reset();
    const qvsim::Accounting& held = qvsim::accounting();
    EXPECT_TRUE(held.allZero()) << "left held: " << held.describe();
    EXPECT_EQ(qvsim::inputLeft(), 0u) << "input left over";
    while (qvsim::Document* doc = qvsim::currentDocument())
        qvsim::documentManager().close(doc);
    setResourceLibraryForTests(nullptr);
    if (m_resources)
        FreeLibrary(m_resources);
    qvsim::setConsoleCapture(nullptr);
    qvsim::resetInput();
}

void TscaleHost::openDrawing(const std::string& fixtureName)
{
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    const std::string path = std::string(QVHX_FIXTURES_DIR "/") + fixtureName;
    ASSERT_TRUE(qvsim::loadDrawingFile(path, db, error)) << error;
    qvsim::Document* doc = qvsim::documentManager().add(std::make_unique<qvsim::Document>(std::move(db), path));
    record = std::make_unique<DwgData>(nullptr, doc);
}

void TscaleHost::input(const std::vector<std::wstring>& lines)
{
    for (const std::wstring& line : lines)
        qvsim::pushInput(line);
}

std::wstring TscaleHost::takeOutput()
{
    std::wstring out;
    out.swap(m_output);
    return out;
}

QvDbObjectId TscaleHost::id(const char* handle) const
{
    std::uint64_t value = 0;
    const std::string text(handle);
    EXPECT_TRUE(qvsim::parseHandle(std::wstring(text.begin(), text.end()), value)) << handle;
    const QvDbImpObject* found = qvsim::currentDatabase()->findByHandle(value);
    EXPECT_NE(found, nullptr) << "no entity " << handle;
    return found ? qvsim::objectIdOf(*found) : QvDbObjectId::kNull;
}

void TscaleHost::name(const char* handle, EntityName out) const
{
    ASSERT_EQ(qvdbGetXelName(out, id(handle)), Qvhx::eOk) << handle;
}

void TscaleHost::makeSet(const std::vector<const char*>& handles, SelectionSet out) const
{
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
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

}  // namespace tscale_test
