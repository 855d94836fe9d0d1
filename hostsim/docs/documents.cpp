// Documents, the document manager and the reactor base the modules derive from.
#include "hostsim/docs/documents.h"

#include <algorithm>

#include "hostsim/base/console.h"
#include "hostsim/db/database.h"
#include "hostsim/base/rx_class.h"

namespace qvsim {

namespace {

// Walks its own copy of the pointer list, so opening or closing a drawing during the walk doesn't
// shift the position. The documents are not owned: one closed before the walk reaches it must not
// be used through the iterator.
class DocumentIterator final : public QvApDocumentIterator {
public:
    explicit DocumentIterator(std::vector<Document*> docs) : m_docs(std::move(docs)) {}
    bool done() override { return m_index >= m_docs.size(); }
    void step() override { ++m_index; }
    QvApDocument* document() override { return done() ? nullptr : m_docs[m_index]; }

private:
    std::vector<Document*> m_docs;
    std::size_t m_index = 0;
};

// Takes either separator: "C:\a/b.dwg" gives "b.dwg", and a path with no separator comes back
// whole.
std::string lastComponent(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Document::Document(std::unique_ptr<Database> db, std::string path) : m_db(std::move(db))
{
    setPath(std::move(path));
}

Document::~Document() = default;

QvRxClass* Document::isA() const { return QvApDocument::desc(); }

void Document::replaceDatabase(std::unique_ptr<Database> db)
{
    // The old database is destroyed here, so references taken from database() earlier end.
    // m_savedEdits stays as it was, and modified() compares it with the new database's count until
    // markSaved() is called.
    m_db = std::move(db);
    // The database layer holds a plain pointer, which would still name the destroyed database. For
    // a document that is not current, that pointer belongs to another drawing and stays.
    if (documentManager().current() == this)
        setCurrentDatabase(m_db.get());
}

void Document::setPath(std::string path)
{
    m_path = std::move(path);
    // Kept as a member because fileName() hands out its characters; that pointer lasts until the
    // next setPath. Only the shown name falls back to "Drawing": m_path stays empty.
    m_wideName = fromUtf8(m_path.empty() ? std::string("Drawing") : m_path);
}

// m_savedEdits starts at 0, so a database that arrives with edits already counted reads as
// modified until markSaved().
bool Document::modified() const { return m_db->editCount != m_savedEdits; }

void Document::markSaved() { m_savedEdits = m_db->editCount; }

std::string Document::folder() const
{
    const auto slash = m_path.find_last_of("/\\");
    // "/x/a.dwg" gives "/x", a bare "a.dwg" gives ".", and an unsaved drawing gives "".
    return slash == std::string::npos ? std::string(m_path.empty() ? "" : ".") : m_path.substr(0, slash);
}

QvApDocumentIterator* DocumentManager::newQvApDocumentIterator()
{
    std::vector<Document*> docs;
    for (const auto& d : m_docs)
        docs.push_back(d.get());
    return new DocumentIterator(std::move(docs));
}

void DocumentManager::addReactor(QvApDocManagerReactor* reactor)
{
    // A reactor registered twice is still told once per event, and one removeReactor ends it.
    if (reactor && std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end())
        m_reactors.push_back(reactor);
}

void DocumentManager::removeReactor(QvApDocManagerReactor* reactor)
{
    std::erase(m_reactors, reactor);
}

Document* DocumentManager::add(std::unique_ptr<Document> doc)
{
    Document* raw = doc.get();
    m_docs.push_back(std::move(doc));
    // Comes before the announcement, so a reactor asking for the current document in
    // documentCreated gets the new one.
    setCurrent(raw);
    // A reactor may remove itself while being told; walk a copy.
    const auto reactors = m_reactors;
    // The second look at the live list skips a reactor that an earlier one removed; one added
    // meanwhile is not told of this document.
    for (QvApDocManagerReactor* r : reactors)
        if (std::find(m_reactors.begin(), m_reactors.end(), r) != m_reactors.end())
            r->documentCreated(raw);
    return raw;
}

void DocumentManager::close(Document* doc)
{
    auto it = std::find_if(m_docs.begin(), m_docs.end(), [doc](const auto& d) { return d.get() == doc; });
    if (it == m_docs.end())
        return;
    const auto reactors = m_reactors;
    for (QvApDocManagerReactor* r : reactors)
        if (std::find(m_reactors.begin(), m_reactors.end(), r) != m_reactors.end())
            r->documentToBeDestroyed(doc);
    // Copied now because the document is gone by the time documentDestroyed needs its name.
    const std::wstring name = doc->fileName();
    // Moves the current pointers off the document before erase destroys it. With A, B, C open,
    // closing C picks B and closing A picks C; closing the only one leaves none.
    if (m_current == doc)
        setCurrent(m_docs.size() == 1 ? nullptr : (it + 1 == m_docs.end() ? it - 1 : m_docs.end() - 1)->get());
    m_docs.erase(it);
    for (QvApDocManagerReactor* r : m_reactors)
        r->documentDestroyed(name.c_str());
}

void DocumentManager::setCurrent(Document* doc)
{
    m_current = doc;
    // The database layer reaches the current drawing through this pointer only.
    setCurrentDatabase(doc ? &doc->database() : nullptr);
}

Document* DocumentManager::find(const std::string& nameOrIndex) const
{
    // A name made of digits alone is always a position, never a file name.
    if (!nameOrIndex.empty() && std::all_of(nameOrIndex.begin(), nameOrIndex.end(), ::isdigit)) {
        // Digits past the count of open drawings name none; no conversion can overflow.
        const std::size_t digits = nameOrIndex.find_first_not_of('0');
        // Leading zeros don't count: "007" is position 7, "000" names none. Nine digits stay below
        // 2^32, so stoul can't throw.
        if (digits == std::string::npos || nameOrIndex.size() - digits > 9)
            return nullptr;
        const std::size_t index = std::stoul(nameOrIndex.substr(digits));
        return index >= 1 && index <= m_docs.size() ? m_docs[index - 1].get() : nullptr;
    }
    // In opening order; when two folders hold the same file name, the earlier opened drawing wins.
    for (const auto& d : m_docs)
        if (d->path() == nameOrIndex || lastComponent(d->path()) == nameOrIndex)
            return d.get();
    return nullptr;
}


DocumentManager& documentManager()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static DocumentManager* manager = new DocumentManager;
    return *manager;
}

Document* currentDocument() { return documentManager().current(); }


}  // namespace qvsim

// ---- the document classes of the host interface --------------------------------

QVSIM_RX_DESC(QvApDocument, QvRxObject::desc())

QVSIM_RX_DESC(QvApDocManager, QvRxObject::desc())

QVSIM_RX_DESC(QvApDocManagerReactor, QvRxObject::desc())

void QvApDocManagerReactor::documentCreateStarted(QvApDocument*) {}
void QvApDocManagerReactor::documentCreated(QvApDocument*) {}
void QvApDocManagerReactor::documentToBeDestroyed(QvApDocument*) {}
// The name belongs to close() and lasts only for the call; a reactor that needs it later must copy
// it.
void QvApDocManagerReactor::documentDestroyed(const wchar_t*) {}
void QvApDocManagerReactor::documentCreateCanceled(QvApDocument*) {}
void QvApDocManagerReactor::documentLockModeWillChange(QvApDocument*, QvAp::DocLockMode, QvAp::DocLockMode,
                                                       QvAp::DocLockMode, const wchar_t*) {}
void QvApDocManagerReactor::documentLockModeChangeVetoed(QvApDocument*, const wchar_t*) {}
void QvApDocManagerReactor::documentLockModeChanged(QvApDocument*, QvAp::DocLockMode, QvAp::DocLockMode,
                                                    QvAp::DocLockMode, const wchar_t*) {}
void QvApDocManagerReactor::documentBecameCurrent(QvApDocument*) {}
void QvApDocManagerReactor::documentToBeActivated(QvApDocument*) {}
void QvApDocManagerReactor::documentToBeDeactivated(QvApDocument*) {}
void QvApDocManagerReactor::documentActivationModified(bool) {}
void QvApDocManagerReactor::documentActivated(QvApDocument*) {}

QvApDocManager* qvDocManagerPtr() { return &qvsim::documentManager(); }
