// The per-drawing settings of the two commands and the records' owner.
#pragma once

#include "host/qvap.h"

class baseAppData;
class DocReact;

// A per-drawing record: the base keeps the owner, the document (the key) and the link.
class baseDwgData {
public:
    baseDwgData(baseAppData* owner, QvApDocument* document);
    virtual ~baseDwgData();

    baseAppData* owner;
    QvApDocument* document;  // compared by identity only
    baseDwgData* next;
};

// The last answers of SCALETEXT and JUSTIFYTEXT in one drawing.
class DwgData : public baseDwgData {
public:
    DwgData(baseAppData* owner, QvApDocument* document);

    bool useTextExtents;
    double height;       // drawing units
    double scaleFactor;
    int horzMode;        // -1: each object's existing justification
    int vertMode;
    int scaleMode;       // 0 scale factor, 1 height, 2 paper height
};

// Owner of the records and of the document reactor.
class baseAppData {
public:
    baseAppData();
    virtual ~baseAppData();
    virtual void createAllDwgData();
    virtual void destroyAll();
    virtual baseDwgData* createDwgData(baseAppData* owner, QvApDocument* document) = 0;

    baseDwgData* findOrCreateDwgData(QvApDocument* document);
    // Unlinks and deletes the record of `document`; the head becomes current.
    void removeDwgData(QvApDocument* document);

    bool destroyed;
    DocReact* reactor;
    baseDwgData* head;
    baseDwgData* current;

private:
    void tearDown();
};

class AppData : public baseAppData {
public:
    baseDwgData* createDwgData(baseAppData* owner, QvApDocument* document) override;
};

// Keeps the records in step with the host's documents.
class DocReact : public QvApDocManagerReactor {
public:
    explicit DocReact(baseAppData* owner);
    ~DocReact() override;
    void documentCreated(QvApDocument* doc) override;
    void documentToBeDestroyed(QvApDocument* doc) override;

    baseAppData* owner;
};

// The current drawing's record, made when missing; null only when none can be made.
DwgData* currentDwgData();
