// The drawing database: tables, the object table with its handle index, containers.
#include "hostsim/db/database.h"

#include <cwctype>

#include "hostsim/base/accounting.h"
#include "hostsim/db/open_state.h"
#include "hostsim/db/undo.h"
#include "hostsim/db/undo_journal.h"

namespace qvsim {

// Keeps a drawing's records in one table by index, with a map from handle to index; model space,
// blocks and block references list their members by that index. New records enter through adopt,
// which gives them handle and index and journals them, and the append methods then set the owner
// and list them. Detaching a record empties its slot without moving the others, so stored indexes
// stay valid and reattachRecord can put it back. Each database also holds a serial in a
// process-wide table.
constinit detail::DatabasesBySerial detail::g_databasesBySerial;

namespace {

// Kept for good: a database may be destroyed while the process ends.
std::vector<Database*>& databasesBySerial()
{
    static auto* all = new std::vector<Database*>{nullptr};  // serial 0 is never used
    return *all;
}

// The inline lookup reads the table through this view, renewed when the table grows.
void publishSerials()
{
    auto& all = databasesBySerial();
    // The view holds a raw pointer into the vector, so it must be renewed after each push_back,
    // which may move the storage. Clearing an entry in place needs no renewal.
    detail::g_databasesBySerial = {all.data(), static_cast<std::uint32_t>(all.size())};
}

template <class Table>
int findByName(const Table& table, std::wstring_view name)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name && sameName(*table[i].name, name))
            return static_cast<int>(i);
    return -1;
}

template <class Table>
auto* findByRef(Table& table, NameRef name)
{
    using Entry = std::remove_reference_t<decltype(table[0])>;
    if (!name)
        return static_cast<Entry*>(nullptr);
    for (auto& e : table)  // records hold the table's own spelling: pointers match
        if (e.name == name)
            return &e;
    // Reached when the name was spelled differently from the table's entry, for example in another
    // case; this pass compares the text itself.
    for (auto& e : table)
        if (e.name && sameName(*e.name, *name))
            return &e;
    return static_cast<Entry*>(nullptr);
}

}  // namespace

bool sameName(std::wstring_view a, std::wstring_view b)
{
    // Case is mapped one character at a time, so names of different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] &&
            std::towupper(static_cast<std::wint_t>(a[i])) != std::towupper(static_cast<std::wint_t>(b[i])))
            return false;
    return true;
}

std::wstring handleText(std::uint64_t handle)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    // 64 bits make at most 16 hex digits, plus the terminator. Digits are filled from the end, and
    // the do loop runs once even for 0, which gives "0".
    wchar_t buf[17];
    int n = 16;
    buf[n] = L'\0';
    do {
        buf[--n] = digits[handle & 0xF];
        handle >>= 4;
    } while (handle && n > 0);
    return std::wstring(buf + n);
}

namespace {

template <class Char>
bool parseHandleText(std::basic_string_view<Char> text, std::uint64_t& handle)
{
    // A seventeenth digit would push the top bits out of the value; leading zeros count towards
    // the limit too.
    if (text.empty() || text.size() > 16)
        return false;
    std::uint64_t v = 0;
    for (Char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        // "1F" goes 1, then 1 * 16 + 15 = 31.
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    // Zero marks a record that has no handle yet (see adopt), so it is not accepted as typed text.
    // The output is written only on success.
    if (v == 0)
        return false;
    handle = v;
    return true;
}

}  // namespace

bool parseHandle(std::wstring_view text, std::uint64_t& handle) { return parseHandleText(text, handle); }
bool parseHandle(std::string_view text, std::uint64_t& handle) { return parseHandleText(text, handle); }

Database::Database()
{
    // Its style table may stand where one that text was measured from stood before.
    measureInputsMayChange();
    auto& all = databasesBySerial();
    // The size before the push is the slot this database is about to take, so the serial doubles
    // as its index.
    m_serial = static_cast<std::uint32_t>(all.size());
    all.push_back(this);
    publishSerials();
    m_objects.emplace_back();  // slot 0: no object
}

// The counter is shared by all databases, so two drawings never get the same stamp; the first one
// is 1.
std::uint64_t Database::newUcsStamp()
{
    static std::uint64_t last = 0;  // the host runs on one thread
    return ++last;
}

Database::~Database()
{
    // Objects still open when their drawing closes are gone with it: they are no longer held.
    for (const auto& r : m_objects)
        if (r && r->id.open.isOpen())
            accounting().openObjects -= r->id.open.readers + (r->id.open.writer ? 1 : 0);
    // The entry is cleared, not removed: later databases keep their serials, and an old serial
    // finds null instead of another drawing.
    databasesBySerial()[m_serial] = nullptr;
    m_undo.active.reset();
    m_undo.done.clear();
    m_objects.clear();
}


int Database::findLayer(std::wstring_view name) const { return findByName(m_layers, name); }
int Database::findStyle(std::wstring_view name) const { return findByName(m_styles, name); }
int Database::findBlock(std::wstring_view name) const { return findByName(m_blocks, name); }
const Layer* Database::layerBySpelling(NameRef name) const { return findByRef(m_layers, name); }
const TextStyle* Database::styleBySpelling(NameRef name) const { return findByRef(m_styles, name); }
const BlockDefinition* Database::blockOf(NameRef name) const { return findByRef(m_blocks, name); }

// An existing name, in any case, answers its index and keeps its own lock state; the argument is
// then ignored.
int Database::addLayer(std::wstring_view name, bool locked)
{
    if (int i = findLayer(name); i >= 0)
        return i;
    m_layers.push_back({internName(name), locked, nullptr});
    return static_cast<int>(m_layers.size() - 1);
}

int Database::addStyle(std::wstring_view name, std::string font, double widthFactor, double oblique)
{
    if (int i = findStyle(name); i >= 0)
        return i;
    // Announced only when a style is really added; a name already present changes nothing that
    // text is measured from.
    measureInputsMayChange();
    m_styles.push_back({internName(name), std::move(font), widthFactor, oblique, nullptr});
    return static_cast<int>(m_styles.size() - 1);
}

int Database::addBlock(std::wstring_view name, const QvGePoint3d& base)
{
    if (int i = findBlock(name); i >= 0)
        return i;
    m_blocks.push_back({internName(name), base, {}, nullptr});
    return static_cast<int>(m_blocks.size() - 1);
}

// The count is of records still to come, on top of those present; it suits a bulk load into model
// space, whose list is reserved as well.
void Database::reserveObjects(std::size_t count)
{
    m_objects.reserve(m_objects.size() + count);
    m_byHandle.reserve(m_byHandle.size() + count);
    m_modelSpace.reserve(m_modelSpace.size() + count);
}

QvDbImpObject* Database::findByHandle(std::uint64_t handle) const
{
    auto it = m_byHandle.find(handle);
    return it == m_byHandle.end() ? nullptr : object(it->second);
}

QvDbImpObject* Database::adopt(std::unique_ptr<QvDbImpObject> record)
{
    if (!record)
        return nullptr;
    if (record->handle == 0)
        record->handle = m_nextHandle;
    // A handle already in use refuses the record, which is destroyed with its pointer on return;
    // nothing has been entered in the table or map yet.
    if (m_byHandle.count(record->handle))
        return nullptr;
    // Keeps the next free handle above those taken: with 10 next, a record arriving with 50 moves
    // it to 51.
    if (record->handle >= m_nextHandle)
        m_nextHandle = record->handle + 1;
    const auto index = static_cast<std::uint32_t>(m_objects.size());
    record->id.db = this;
    record->id.index = index;
    m_byHandle.emplace(record->handle, index);
    m_objects.push_back(std::move(record));
    // Journaled last, when the record already has its handle, its index and its place in the
    // table.
    journalAdded(*this, *m_objects.back());
    return m_objects.back().get();
}

QvDbImpObject* Database::appendToModelSpace(std::unique_ptr<QvDbImpObject> record)
{
    if (record && record->kind == EntityKind::Attribute)
        return nullptr;  // attributes live in their block reference
    QvDbImpObject* r = adopt(std::move(record));
    if (r) {
        r->owner = OwnerKind::ModelSpace;
        r->ownerIndex = 0;
        m_modelSpace.push_back(r->id.index);
    }
    return r;
}

QvDbImpObject* Database::appendToBlock(int block, std::unique_ptr<QvDbImpObject> record)
{
    // Checked before adopt, so a wrong block number cannot leave a record in the table without an
    // owner.
    if (block < 0 || static_cast<std::size_t>(block) >= m_blocks.size())
        return nullptr;
    if (record && record->kind == EntityKind::Attribute)
        return nullptr;
    QvDbImpObject* r = adopt(std::move(record));
    if (r) {
        r->owner = OwnerKind::Block;
        r->ownerIndex = static_cast<std::uint32_t>(block);
        m_blocks[static_cast<std::size_t>(block)].entities.push_back(r->id.index);
    }
    return r;
}

QvDbImpObject* Database::appendAttribute(QvDbImpObject& insert, std::unique_ptr<QvDbImpObject> record)
{
    if (insert.kind != EntityKind::BlockReference || insert.id.db != this || !record ||
        record->kind != EntityKind::Attribute)
        return nullptr;
    // Comes before the attribute list grows, so that the insert is noted in its earlier state.
    willModify(insert);
    QvDbImpObject* r = adopt(std::move(record));
    if (r) {
        r->owner = OwnerKind::BlockReference;
        r->ownerIndex = insert.id.index;
        asInsertRecord(insert).attributes.push_back(r->id.index);
    }
    return r;
}

// Erasing only sets a flag: the record keeps its slot, its handle and its place in its container.
// Setting the same state again is not noted as a change.
void Database::setErased(QvDbImpObject& record, bool erased)
{
    if (record.erased == erased)
        return;
    willModify(record);
    record.erased = erased;
}

std::unique_ptr<QvDbImpObject> Database::detachRecord(std::uint32_t index)
{
    if (!object(index))
        return nullptr;
    // The handle is read from the record, so this must come before the move. From here
    // findByHandle no longer finds it, though containers may still list the index.
    m_byHandle.erase(m_objects[index]->handle);
    return std::move(m_objects[index]);
}

void Database::reattachRecord(std::unique_ptr<QvDbImpObject> record)
{
    // The record must return to the slot it left, named by its own index; an occupied slot or one
    // outside the table is refused.
    if (!record || record->id.index >= m_objects.size() || m_objects[record->id.index])
        return;
    const std::uint32_t index = record->id.index;
    m_byHandle[record->handle] = index;
    m_objects[index] = std::move(record);
}

std::vector<std::uint32_t> Database::cutModelSpace(std::size_t size)
{
    if (size >= m_modelSpace.size())
        return {};
    // With entries 3, 5, 8, 9 and size 2, the answer is 8, 9 in their order and 3, 5 stay. The
    // records themselves are not touched.
    std::vector<std::uint32_t> tail(m_modelSpace.begin() + static_cast<std::ptrdiff_t>(size), m_modelSpace.end());
    m_modelSpace.resize(size);
    return tail;
}

std::unique_ptr<Database> makeEmptyDatabase()
{
    auto db = std::make_unique<Database>();
    db->addLayer(L"0");
    db->addStyle(L"Standard", "DejaVuSans.ttf");
    return db;
}

}  // namespace qvsim
