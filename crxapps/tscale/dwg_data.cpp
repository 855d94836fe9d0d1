// Per-drawing settings records, their owner and the reactor that keeps them in step
// with the host's documents.
#include "crxapps/tscale/dwg_data.h"

#include "crxapps/tscale/module_state.h"
#include "host/qved.h"

namespace {

// "textsize" as a double; 0.0 when it cannot be read or is of another type.
double readTextSize()
{
    // Zeroed first, so restype holds a defined value before the host fills the buffer.
    resbuf value{};
    if (qvedGetVar(L"textsize", &value) != ResultNormal)
        return 0.0;
    // The type code says which union member is valid, so each integer case reads its own member
    // and widens it: a short 3 comes back as 3.0.
    switch (value.restype) {
    case TypeReal:
        return value.resval.rreal;
    case TypeShort:
        return static_cast<double>(value.resval.rint);
    case TypeLong:
        return static_cast<double>(value.resval.rlong);
    default:
        return 0.0;
    }
}

}  // namespace

// ---- records --------------------------------------------------------------------

baseDwgData::baseDwgData(baseAppData* owner_, QvApDocument* document_)
    : owner(owner_), document(document_), next(nullptr)
{
}

// Virtual because tearDown and removeDwgData delete derived records through a base pointer.
baseDwgData::~baseDwgData() = default;

// A fresh record starts in height mode (scaleMode 1) with the text size read here, and -1/-1 keeps
// each object's justification.
DwgData::DwgData(baseAppData* owner_, QvApDocument* document_)
    : baseDwgData(owner_, document_),
      useTextExtents(true),
      height(readTextSize()),
      scaleFactor(2.0),
      horzMode(-1),
      vertMode(-1),
      scaleMode(1)
{
}

// ---- the owner ------------------------------------------------------------------

baseAppData::baseAppData() : destroyed(false), reactor(nullptr), head(nullptr), current(nullptr)
{
    // The reactor only stores this pointer. No record can be made yet, since createDwgData is
    // still pure virtual while the base constructor runs; createAllDwgData covers documents that
    // are already open.
    reactor = new DocReact(this);
    qvDocManagerPtr()->addReactor(reactor);
}

baseAppData::~baseAppData()
{
    // The flag keeps a destroyAll followed by destruction from tearing down twice.
    if (!destroyed)
        tearDown();
}

void baseAppData::createAllDwgData()
{
    QvApDocumentIterator* it = qvDocManagerPtr()->newQvApDocumentIterator();
    if (!it)
        return;
    for (; !it->done(); it->step())
        findOrCreateDwgData(it->document());
    delete it;
}

void baseAppData::destroyAll()
{
    if (!destroyed)
        tearDown();
}

// The reactor goes first, so no document notification can reach the list while its records are
// being deleted.
void baseAppData::tearDown()
{
    delete reactor;  // removes itself from the document manager
    reactor = nullptr;
    while (head) {
        baseDwgData* record = head;
        head = record->next;
        delete record;
    }
    current = nullptr;
    destroyed = true;
}

// Tries the last record used, then the list, and only then creates one. New records go in front:
// with A, B listed, adding C gives C, A, B and makes C current.
baseDwgData* baseAppData::findOrCreateDwgData(QvApDocument* doc)
{
    if (current && current->document == doc)
        return current;
    for (baseDwgData* r = head; r; r = r->next)
        if (r->document == doc) {
            current = r;
            return r;
        }
    baseDwgData* record = createDwgData(this, doc);
    if (!record)
        return nullptr;
    record->next = head;
    head = record;
    current = record;
    return record;
}

void baseAppData::removeDwgData(QvApDocument* doc)
{
    baseDwgData* before = nullptr;
    for (baseDwgData* r = head; r; before = r, r = r->next) {
        if (r->document != doc)
            continue;
        if (before)
            before->next = r->next;
        else
            head = r->next;
        // Moved even if another record was current; that is harmless, because lookups compare the
        // document before using it. It becomes null when the list empties.
        current = head;
        delete r;
        return;
    }
}

baseDwgData* AppData::createDwgData(baseAppData* owner_, QvApDocument* doc)
{
    return new DwgData(owner_, doc);
}

// ---- the reactor ----------------------------------------------------------------

DocReact::DocReact(baseAppData* owner_) : owner(owner_) {}

DocReact::~DocReact() { qvDocManagerPtr()->removeReactor(this); }

void DocReact::documentCreated(QvApDocument* doc) { owner->findOrCreateDwgData(doc); }

// Documents are matched by address, so a record left behind could be taken for that of a later
// document at the same address.
void DocReact::documentToBeDestroyed(QvApDocument* doc) { owner->removeDwgData(doc); }

// ---- lookup ---------------------------------------------------------------------

DwgData* currentDwgData()
{
    AppData* data = appData();
    QvApDocument* doc = qvDocManagerPtr()->curDocument();
    if (!data || !doc)
        return nullptr;
    // The downcast holds because AppData::createDwgData makes nothing but DwgData records.
    return static_cast<DwgData*>(data->findOrCreateDwgData(doc));
}
