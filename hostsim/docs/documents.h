// The host's open documents, each with its drawing database, and the document manager.
//
// [X] several documents open, one current
// [X] reactors told of a created document and of one about to be destroyed
// [X] iterator over open documents
// [ ] lock modes, activation and the other reactor notifications (never sent)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/qvap.h"
#include "hostsim/db/current_database.h"

namespace qvsim {

class Database;

class Document final : public QvApDocument {
public:
    Document(std::unique_ptr<Database> db, std::string path);
    ~Document() override;
    QvRxClass* isA() const override;

    const wchar_t* fileName() const override { return m_wideName.c_str(); }
    Database& database() { return *m_db; }
    const Database& database() const { return *m_db; }
    // Replaces the database (undo, reopen); the document keeps its identity.
    void replaceDatabase(std::unique_ptr<Database> db);
    // The drawing file, UTF-8; empty for a new drawing never saved.
    const std::string& path() const { return m_path; }
    void setPath(std::string path);
    // The folder of the drawing file ("" when unsaved): fonts are looked up there first.
    std::string folder() const;
    // True when the drawing changed since it was opened or last saved.
    bool modified() const;
    // The drawing as it is now is what its file holds.
    void markSaved();

private:
    std::unique_ptr<Database> m_db;
    std::string m_path;
    std::wstring m_wideName;
    std::uint64_t m_savedEdits = 0;
};

class DocumentManager final : public QvApDocManager {
public:
    QvApDocument* curDocument() const override { return m_current; }
    QvApDocument* mdiActiveDocument() const override { return m_current; }
    int documentCount() const override { return static_cast<int>(m_docs.size()); }
    QvApDocumentIterator* newQvApDocumentIterator() override;
    void addReactor(QvApDocManagerReactor* reactor) override;
    void removeReactor(QvApDocManagerReactor* reactor) override;

    Document* current() const { return m_current; }
    const std::vector<std::unique_ptr<Document>>& all() const { return m_docs; }
    // Takes the document, makes it current and announces it as created.
    Document* add(std::unique_ptr<Document> doc);
    // Announces the document as about to be destroyed, then destroys it; the most
    // recently opened remaining document becomes current.
    void close(Document* doc);
    void setCurrent(Document* doc);
    // Finds by position (1-based) or by file name; null when none (a position past the
    // open drawings, however many digits, included).
    Document* find(const std::string& nameOrIndex) const;

private:
    std::vector<std::unique_ptr<Document>> m_docs;
    std::vector<QvApDocManagerReactor*> m_reactors;
    Document* m_current = nullptr;
};

DocumentManager& documentManager();
Document* currentDocument();

}  // namespace qvsim
