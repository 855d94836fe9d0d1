// The drawing database of one document: tables, objects by id and handle, model space,
// and the settings a drawing file keeps.
//
// [X] objects with ids (O(1) lookup; ids of a closed drawing or of an undone object are
//     told apart) and hex handles unique in the drawing (O(1) lookup)
// [X] layers (locked), text styles (font file, width factor, oblique), block definitions
//     holding entities (nested block references included)
// [X] model space in drawing order; attributes owned by their block reference
// [X] open rules (readers, one writer, erased, locked layers, class checks), each
//     refusal with its own status; setters refuse unless open for write
// [X] accounting of open objects, result-buffer nodes, iterators and objects in no
//     database; objects still open when their drawing closes stop counting
// [X] TEXT, ATTDEF, ATTRIB, MTEXT, RTEXT, INSERT (nested, with attributes), LINE; their
//     DXF lists (hostsim/db/entity_list.h); explode of RTEXT and INSERT
// [X] single-line text settles its dependent point on close after a change
//     (hostsim/db/text_layout.h); MTEXT attachment keeps the location
// [X] similarity transforms; non-uniform and singular ones refused; text cannot be
//     mirrored (refused with eNotApplicable: no mirrored text form is kept)
// [ ] erasing, appending and deleting objects through the module interface (only the
//     host itself does so, see setErased and the append functions below)
// [X] the drawing's UCS, annotation scale and drawing-saved system variables
// [X] unknown drawing-file fields kept per entity, per table entry and at top level
// [X] undo of whole commands (hostsim/db/undo.h)
// [ ] paper space and layouts, dictionaries, groups, external references
// [ ] object reactors, transactions, purge, renaming or deleting table entries
//
// Errors: lookups answer null / -1 when nothing matches; nothing here throws.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "host/qvdb.h"
#include "hostsim/db/records.h"
#include "hostsim/geometry/coords.h"
#include "hostsim/geometry/font_registry.h"

namespace qvsim {

using SysvarValue = std::variant<double, std::int64_t, std::wstring>;

struct Layer {
    NameRef name = nullptr;
    bool locked = false;
    ExtraFieldsPtr extra;
};

// A change of a style's font, width factor or oblique angle is a change of what text is
// measured from (measureInputsMayChange): the table is written only through
// Database::styles() and addStyle, which note it.
struct TextStyle {
    NameRef name = nullptr;
    std::string font;  // a font file name (UTF-8), looked up beside the drawing first
    double widthFactor = 1.0;
    double oblique = 0.0;
    ExtraFieldsPtr extra;
};

struct BlockDefinition {
    NameRef name = nullptr;
    QvGePoint3d base;
    std::vector<std::uint32_t> entities;  // record indices, in drawing order
    ExtraFieldsPtr extra;
};

struct AnnotationScale {
    std::wstring name = L"1:1";
    double paper = 1.0;
    double drawing = 1.0;
};

// The drawing file's folder (UTF-8; "" for a drawing never saved). Fonts are looked up
// there first, so setting it is a change of what text is measured from.
class DrawingFolder {
public:
    DrawingFolder& operator=(std::string folder)
    {
        measureInputsMayChange();
        m_folder = std::move(folder);
        return *this;
    }
    const std::string& str() const { return m_folder; }
    operator const std::string&() const { return m_folder; }
    friend bool operator==(const DrawingFolder& a, std::string_view b) { return a.m_folder == b; }

private:
    std::string m_folder;
};

struct UndoJournal;
class Database;
// Keeps an object's earlier state for the running command (hostsim/db/undo.h).
void journalBeforeChange(Database& db, QvDbImpObject& record);

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Unique for the life of the process: object ids carry it.
    std::uint32_t serial() const { return m_serial; }

    // ---- tables (case-insensitive names) ----
    std::vector<Layer>& layers() { return m_layers; }
    const std::vector<Layer>& layers() const { return m_layers; }
    // The styles open to change: what was measured from them is checked again. The load,
    // undo and tests write the table through this straight after asking for it; a
    // reference kept and written through after a paragraph was measured is not seen.
    std::vector<TextStyle>& styles()
    {
        measureInputsMayChange();
        return m_styles;
    }
    const std::vector<TextStyle>& styles() const { return m_styles; }
    std::vector<BlockDefinition>& blocks() { return m_blocks; }
    const std::vector<BlockDefinition>& blocks() const { return m_blocks; }
    int findLayer(std::wstring_view name) const;
    int findStyle(std::wstring_view name) const;
    int findBlock(std::wstring_view name) const;
    // Records hold the table's own spelling, so the entry is found by its pointer, inline
    // (every open for write asks for the layer, every measure for the style); a name of
    // another spelling is looked up by its characters.
    const Layer* layerOf(NameRef name) const
    {
        for (const Layer& e : m_layers)
            if (e.name == name && name)
                return &e;
        return layerBySpelling(name);
    }
    const TextStyle* styleOf(NameRef name) const
    {
        for (const TextStyle& e : m_styles)
            if (e.name == name && name)
                return &e;
        return styleBySpelling(name);
    }
    const BlockDefinition* blockOf(NameRef name) const;
    // Adds a table entry unless one of that name exists; answers its position.
    int addLayer(std::wstring_view name, bool locked = false);
    int addStyle(std::wstring_view name, std::string font, double widthFactor = 1.0, double oblique = 0.0);
    int addBlock(std::wstring_view name, const QvGePoint3d& base = QvGePoint3d::kOrigin);

    // ---- objects ----
    // Null for an index that names nothing (never used, or its object was undone).
    QvDbImpObject* object(std::uint32_t index) const
    {
        return index < m_objects.size() ? m_objects[index].get() : nullptr;
    }
    std::size_t objectSlots() const { return m_objects.size(); }
    // Makes room for about `count` more objects at once (a drawing being loaded).
    void reserveObjects(std::size_t count);
    QvDbImpObject* findByHandle(std::uint64_t handle) const;
    // Takes a record: gives it its index and, when it has none, a new handle. A handle
    // already in use is refused (null). The record is not placed in any container.
    QvDbImpObject* adopt(std::unique_ptr<QvDbImpObject> record);
    // Adopts and appends to model space, to a block definition, or to a block
    // reference's attributes. Null when refused.
    QvDbImpObject* appendToModelSpace(std::unique_ptr<QvDbImpObject> record);
    QvDbImpObject* appendToBlock(int block, std::unique_ptr<QvDbImpObject> record);
    QvDbImpObject* appendAttribute(QvDbImpObject& insert, std::unique_ptr<QvDbImpObject> record);
    // Marks an entity erased (or back); recorded for undo.
    void setErased(QvDbImpObject& record, bool erased);
    std::uint64_t nextHandle() const { return m_nextHandle; }

    // Model space in drawing order, erased entities included.
    const std::vector<std::uint32_t>& modelSpace() const { return m_modelSpace; }

    // ---- the drawing's settings ----
    const Ucs& ucs() const { return m_ucs; }
    void setUcs(const Ucs& ucs)
    {
        m_ucs = ucs;
        m_ucsStamp = newUcsStamp();
    }
    // Changes whenever the UCS is set, in any drawing: two equal stamps are the same
    // UCS to the bit, so what was worked out from one holds for the other. Never 0.
    std::uint64_t ucsStamp() const { return m_ucsStamp; }
    AnnotationScale& annotationScale() { return m_annotationScale; }
    const AnnotationScale& annotationScale() const { return m_annotationScale; }
    // Drawing-saved system variables; which exist and their types belong to the command line.
    std::map<std::wstring, SysvarValue> sysvars;
    // The drawing file's folder: fonts are looked up there first.
    DrawingFolder folder;
    // Unknown top-level members of the drawing file.
    ExtraFieldsPtr extra;

    // ---- undo (hostsim/db/undo.h) ----
    // Called before an object's state changes: keeps its earlier state for the running
    // command. Answered inline when there is none, or the command holds it already (the
    // running journal's serial is the last one given, commandSerial).
    void willModify(QvDbImpObject& record)
    {
        if (m_undo.active && record.id.db == this && record.id.journaledIn != m_undo.commandSerial)
            journalBeforeChange(*this, record);  // straight to the journal, with no call on the way
    }
    struct UndoState {
        std::unique_ptr<UndoJournal> active;              // the running command's journal
        std::deque<std::unique_ptr<UndoJournal>> done;    // finished commands, latest last
        std::deque<std::unique_ptr<UndoJournal>> undone;  // undone commands, the next redo last
        std::uint64_t commandSerial = 0;
    };
    UndoState& undoState() { return m_undo; }
    const UndoState& undoState() const { return m_undo; }  // the renderer's before pictures read it
    // Counts every change the drawing keeps (commands, undo, redo, host settings): a
    // document compares it with its value when last saved.
    std::uint64_t editCount = 0;
    // How many objects of this database are open now.
    std::int64_t openCount = 0;

    // Takes an adopted record out (undo of an addition); its index is never reused, and
    // reattachRecord puts it back there (redo).
    std::unique_ptr<QvDbImpObject> detachRecord(std::uint32_t index);
    void reattachRecord(std::unique_ptr<QvDbImpObject> record);
    // Cuts model space to `size` and answers what was cut; appendToModelSpaceOrder puts it back.
    std::vector<std::uint32_t> cutModelSpace(std::size_t size);
    void appendToModelSpaceOrder(const std::vector<std::uint32_t>& indices)
    {
        m_modelSpace.insert(m_modelSpace.end(), indices.begin(), indices.end());
    }
    void setNextHandle(std::uint64_t h) { m_nextHandle = h; }

private:
    const Layer* layerBySpelling(NameRef name) const;
    const TextStyle* styleBySpelling(NameRef name) const;
    std::uint32_t m_serial;
    std::vector<Layer> m_layers;
    std::vector<TextStyle> m_styles;
    std::vector<BlockDefinition> m_blocks;
    std::vector<std::unique_ptr<QvDbImpObject>> m_objects;  // slot 0 stays empty
    std::unordered_map<std::uint64_t, std::uint32_t> m_byHandle;
    std::vector<std::uint32_t> m_modelSpace;
    std::uint64_t m_nextHandle = 1;
    Ucs m_ucs;
    static std::uint64_t newUcsStamp();
    std::uint64_t m_ucsStamp = newUcsStamp();
    AnnotationScale m_annotationScale;
    UndoState m_undo;
};

// A database with layer "0" and style "Standard" (DejaVu Sans), nothing else.
std::unique_ptr<Database> makeEmptyDatabase();

// The open database with this serial; null once it is closed. Every object id and
// entity name is resolved through it, so it is answered inline.
namespace detail {
struct DatabasesBySerial {
    Database** all = nullptr;  // serial 0 is never used
    std::uint32_t count = 0;
};
extern constinit DatabasesBySerial g_databasesBySerial;
}  // namespace detail
inline Database* databaseBySerial(std::uint32_t serial)
{
    const detail::DatabasesBySerial& d = detail::g_databasesBySerial;
    return serial < d.count ? d.all[serial] : nullptr;
}

// Case-insensitive name comparison used by every table.
bool sameName(std::wstring_view a, std::wstring_view b);

// Hex text of a handle ("1A2"), and back; false for text that is no handle.
std::wstring handleText(std::uint64_t handle);
bool parseHandle(std::wstring_view text, std::uint64_t& handle);
bool parseHandle(std::string_view text, std::uint64_t& handle);  // UTF-8, as in files

}  // namespace qvsim
