// The fresh host of every test, fixture drawings and the held-object check.
#include "tests/support/host_fixture.h"

#include "hostsim/base/accounting.h"
#include "hostsim/base/console.h"
#include "hostsim/docs/documents.h"
#include "hostsim/db/database.h"
#include "hostsim/db/query.h"
#include "hostsim/files/drawing_file.h"

namespace qvtest {

namespace {
// Gives each test a host with one empty drawing, plus helpers to load fixtures, find entities and
// read console output. SetUp closes what is open, resets the counters and then adds the new
// drawing, in that order. Loaded and new drawings go to the same document manager, and db() and
// idOf() work on whichever is current.
void closeAllDocuments()
{
    while (qvsim::Document* doc = qvsim::currentDocument())
        qvsim::documentManager().close(doc);
}
}  // namespace

std::string fixturePath(const std::string& name) { return std::string(QVTEST_FIXTURES_DIR) + "/" + name; }

// Walks the chain through rbnext and returns a node of the caller's list, not a copy. The failure
// is not fatal, so a test that goes on must check for null before using the result.
resbuf* groupNode(resbuf* list, short code)
{
    for (resbuf* n = list; n; n = n->rbnext)
        if (n->restype == code)
            return n;
    ADD_FAILURE() << "no group " << code;
    return nullptr;
}

void expectNothingHeld()
{
    const qvsim::Accounting& held = qvsim::accounting();
    EXPECT_TRUE(held.allZero()) << "the host still holds " << held.describe();
}

void HostFixture::SetUp()
{
    closeAllDocuments();
    // Done after the closing, so that counts changed by it are wiped too, and before the new
    // drawing, so that its own counts are kept.
    qvsim::accounting() = qvsim::Accounting{};  // what an earlier test left is not ours
    newDocument();
}

void HostFixture::TearDown()
{
    // The host was given a pointer to this object's buffer, which goes away with the fixture, so
    // it has to be detached first.
    if (m_capturing)
        qvsim::setConsoleCapture(nullptr);
    closeAllDocuments();
}

qvsim::Database& HostFixture::loadFixture(const std::string& name)
{
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    const std::string path = fixturePath(name);
    const bool loaded = qvsim::loadDrawingFile(path, db, error);
    EXPECT_TRUE(loaded) << error;
    if (!loaded)
        db = qvsim::makeEmptyDatabase();
    return qvsim::documentManager().add(std::make_unique<qvsim::Document>(std::move(db), path))->database();
}

QvApDocument* HostFixture::newDocument()
{
    return qvsim::documentManager().add(std::make_unique<qvsim::Document>(qvsim::makeEmptyDatabase(), std::string()));
}

void HostFixture::closeDocument(QvApDocument* doc)
{
    // The cast is unchecked: the pointer must refer to a qvsim::Document, as the one from
    // newDocument() does.
    qvsim::documentManager().close(static_cast<qvsim::Document*>(doc));
}

// Needs an open drawing, since the pointer is dereferenced without a check.
qvsim::Database& HostFixture::db() const { return *qvsim::currentDatabase(); }

QvDbObjectId HostFixture::idOf(const char* handle) const
{
    const std::string text(handle);
    // Widens character by character, which is enough for the ASCII digits and letters of a hex
    // handle.
    const QvDbObjectId id = qvsim::findEntityByHandle(db(), std::wstring(text.begin(), text.end()));
    EXPECT_FALSE(id.isNull()) << "no entity with handle " << handle;
    return id;
}

void HostFixture::captureConsole()
{
    m_capturing = true;
    qvsim::setConsoleCapture(&m_console);
}

std::wstring HostFixture::takeConsole()
{
    std::wstring out;
    // Swapping empties the buffer in place, so the host goes on writing to the same string and the
    // next call returns just newer output.
    out.swap(m_console);
    return out;
}

}  // namespace qvtest
