// The host's records behind database objects: one class per entity kind, copyable for undo.
//
// A record holds the object's state (what a drawing file keeps and undo restores) and,
// apart from it, its identity in the host (database, index, the module-facing wrapper
// and the open state). Copying a record copies the state only.
#pragma once

#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/qvge.h"
#include "hostsim/db/open_state.h"

class QvDbObject;

namespace qvsim {

class Database;

enum class EntityKind : std::uint8_t {
    Text,
    AttributeDefinition,
    Attribute,
    MText,
    RText,
    BlockReference,
    Line,
    Opaque,  // a kind the host does not model, kept as the file had it (opaque_entity.h)
};

// "TEXT", "ATTDEF", "ATTRIB", "MTEXT", "RTEXT", "INSERT", "LINE"; "" for Opaque, whose
// records carry their own name (typeNameOf).
const wchar_t* kindName(EntityKind kind);
// TEXT, ATTDEF or ATTRIB; asked on every close of an object open for write.
inline bool isSingleLineText(EntityKind kind)
{
    return kind == EntityKind::Text || kind == EntityKind::AttributeDefinition || kind == EntityKind::Attribute;
}

struct MemberOrder;

// What a drawing file held of an object beyond its fields: unknown members, kept as
// raw JSON values in file order, and how the file wrote the members (their order,
// integers), so that a save writes the object back the way it was read.
struct ExtraFields {
    std::vector<std::pair<std::string, std::string>> members;  // key, raw JSON value
    const MemberOrder* order = nullptr;                          // null: the host's own order
};
using ExtraFieldsPtr = std::shared_ptr<const ExtraFields>;

// Layer and style names are interned: records hold a pointer to one shared spelling.
using NameRef = const std::wstring*;
NameRef internName(std::wstring_view name);

// Where an entity lives.
enum class OwnerKind : std::uint8_t { ModelSpace, Block, BlockReference, None };

}  // namespace qvsim

// The host's record of one object. Declared in host/qvdb.h (global namespace).
class QvDbImpObject {
public:
    explicit QvDbImpObject(qvsim::EntityKind k) : kind(k) {}
    virtual ~QvDbImpObject();

    // A copy of the state, with no identity (for undo).
    virtual std::unique_ptr<QvDbImpObject> cloneState() const = 0;
    // Takes the state of a copy made by cloneState; identity stays.
    virtual void restoreState(const QvDbImpObject& saved) = 0;

    // ---- state ----
    qvsim::EntityKind kind;
    bool erased = false;
    bool annotative = false;
    qvsim::OwnerKind owner = qvsim::OwnerKind::None;
    std::uint32_t ownerIndex = 0;  // the block's or block reference's index
    std::uint64_t handle = 0;
    qvsim::NameRef layer = nullptr;
    QvGeVector3d normal{0.0, 0.0, 1.0};
    qvsim::ExtraFieldsPtr extra;

    // ---- identity (never copied) ----
    struct Identity {
        qvsim::Database* db = nullptr;  // null: the object is in no database
        std::uint32_t index = 0;
        QvDbObject* wrapper = nullptr;  // made at first open, lives as long as the record
        qvsim::OpenState open;
        std::unique_ptr<wchar_t[]> handleText;  // made when a module first asks for it
        std::uint64_t journaledIn = 0;  // the command whose undo journal holds our state
    };
    Identity id;

    // Inline: an entity list asks for it for every entity it makes.
    const std::wstring& layerName() const { return layer ? *layer : noLayerName(); }

protected:
    static const std::wstring& noLayerName();
    QvDbImpObject(const QvDbImpObject& o);
    QvDbImpObject& operator=(const QvDbImpObject& o);
};

namespace qvsim {

// Gives every record kind its copy and restore from its own copy operations.
template <class Derived>
class RecordOf : public QvDbImpObject {
public:
    using QvDbImpObject::QvDbImpObject;
    std::unique_ptr<QvDbImpObject> cloneState() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    void restoreState(const QvDbImpObject& saved) override
    {
        static_cast<Derived&>(*this) = static_cast<const Derived&>(saved);
    }
};

// A string most records leave empty (the tag and prompt of a text that is no
// attribute): kept out of line, so that while empty it costs one pointer, in the
// record and in every copy undo keeps. Reads as a std::wstring.
class RareText {
public:
    RareText() = default;
    RareText(const RareText& o) : m_text(o.m_text ? std::make_unique<std::wstring>(*o.m_text) : nullptr) {}
    RareText& operator=(const RareText& o)
    {
        if (this != &o)
            m_text = o.m_text ? std::make_unique<std::wstring>(*o.m_text) : nullptr;
        return *this;
    }
    RareText& operator=(std::wstring text)
    {
        m_text = text.empty() ? nullptr : std::make_unique<std::wstring>(std::move(text));
        return *this;
    }
    operator const std::wstring&() const { return m_text ? *m_text : none(); }
    operator std::wstring_view() const { return m_text ? std::wstring_view(*m_text) : std::wstring_view(); }
    const wchar_t* c_str() const { return m_text ? m_text->c_str() : L""; }
    bool empty() const { return !m_text; }

private:
    static const std::wstring& none()
    {
        static const std::wstring empty;
        return empty;
    }
    std::unique_ptr<std::wstring> m_text;
};

// The box of a single-line text with what it was measured from (text_metrics.h): the
// font and the line's sizes are kept and compared by value; the text is the record's
// own, and a change of it forgets the memo. Asked for again with the same inputs, the
// box is answered without measuring the characters again.
struct TextBoxMemo {
    const void* font = nullptr;  // null: nothing measured yet
    std::uint32_t fontGeneration = 0;
    bool mirrorX = false, mirrorY = false;
    double height = 0.0, widthFactor = 0.0, oblique = 0.0;
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0, advance = 0.0;
};

// TEXT, ATTDEF and ATTRIB. Points are world coordinates; the rotation is measured in
// the text's own system (its normal's arbitrary axes).
class TextRecord final : public RecordOf<TextRecord> {
public:
    explicit TextRecord(EntityKind k = EntityKind::Text) : RecordOf(k) {}
    QvGePoint3d position;
    QvGePoint3d alignment;
    double height = 1.0;
    double rotation = 0.0;
    double widthFactor = 1.0;
    double oblique = 0.0;
    double thickness = 0.0;
    std::uint8_t horzMode = 0;
    std::uint8_t vertMode = 0;
    bool mirrorX = false;  // backward
    bool mirrorY = false;  // upside down
    NameRef style = nullptr;
    // A change of the text forgets boxMemo, and is announced to the undo journal first
    // (journalTextWillChange, undo.h): its copy of a text leaves the characters out till then.
    std::wstring text;
    mutable TextBoxMemo boxMemo;
    RareText tag;     // ATTDEF, ATTRIB
    RareText prompt;  // ATTDEF
};

// The laid-out size of a paragraph with what it was measured from (text_metrics.h):
// asked for again with the same inputs, it is answered without a new layout.
struct MTextSizeMemo {
    const void* font = nullptr;  // null: nothing measured yet
    // The serial of the paragraph style it was measured in (paragraph_styles.h), which
    // tells the font cache's generation too.
    std::uint64_t styleSerial = 0;
    double textHeight = 0.0, width = 0.0, lineSpacingFactor = 0.0, widthFactor = 0.0, oblique = 0.0;
    std::size_t contentsLength = 0;
    double actualWidth = 0.0, actualHeight = 0.0;
};

struct UndoJournal;
class ParagraphContents;

// The one paragraph's contents, in the process, whose characters the running command's
// undo journal has not copied (undo.cpp), with that journal; null when none.
struct ContentsLeftOut {
    std::atomic<const ParagraphContents*> contents{nullptr};
    std::atomic<UndoJournal*> journal{nullptr};
};
extern ContentsLeftOut g_contentsLeftOut;
// Called by an assignment to the contents left out before it writes: the journal takes
// their characters then (undo.cpp).
void contentsWillChange(const ParagraphContents& contents);

// A paragraph's contents: read as a std::wstring, changed only by assignment, and each
// assignment announced first. The undo journal's copy of a paragraph leaves the characters
// out until one is (a command seldom changes the contents of the thousands of paragraphs it
// moves, and their copy and compare were a fifth of the journal's work); the string's other
// ways of changing are hidden, so that none goes past the announcement. The same size as a
// std::wstring.
class ParagraphContents : public std::wstring {
public:
    ParagraphContents() = default;
    ParagraphContents(const ParagraphContents&) = default;  // a new record's: nothing to announce
    // A move empties the contents moved from: that is announced too.
    ParagraphContents(ParagraphContents&& s) : std::wstring(std::move(s.willChange())) {}
    ~ParagraphContents() = default;

    ParagraphContents& operator=(const ParagraphContents& s) { return assigned(s); }
    ParagraphContents& operator=(ParagraphContents&& s) { return assigned(std::move(s.willChange())); }
    ParagraphContents& operator=(const std::wstring& s) { return assigned(s); }
    ParagraphContents& operator=(std::wstring&& s) { return assigned(std::move(s)); }
    ParagraphContents& operator=(const wchar_t* s) { return assigned(s); }

    // Reading only.
    const_iterator begin() const { return std::wstring::begin(); }
    const_iterator end() const { return std::wstring::end(); }
    const_reverse_iterator rbegin() const { return std::wstring::rbegin(); }
    const_reverse_iterator rend() const { return std::wstring::rend(); }
    const wchar_t& operator[](size_type i) const { return std::wstring::operator[](i); }
    const wchar_t& at(size_type i) const { return std::wstring::at(i); }
    const wchar_t& front() const { return std::wstring::front(); }
    const wchar_t& back() const { return std::wstring::back(); }
    const wchar_t* data() const { return std::wstring::data(); }

    template <class... A> void append(A&&...) = delete;
    template <class... A> void assign(A&&...) = delete;
    template <class... A> void insert(A&&...) = delete;
    template <class... A> void erase(A&&...) = delete;
    template <class... A> void replace(A&&...) = delete;
    template <class... A> void clear(A&&...) = delete;
    template <class... A> void resize(A&&...) = delete;
    template <class... A> void push_back(A&&...) = delete;
    template <class... A> void pop_back(A&&...) = delete;
    template <class... A> void swap(A&&...) = delete;
    template <class A> void operator+=(A&&) = delete;

private:
    ParagraphContents& willChange()
    {
        if (g_contentsLeftOut.contents.load(std::memory_order_relaxed) == this) [[unlikely]]
            contentsWillChange(*this);
        return *this;
    }
    template <class S>
    ParagraphContents& assigned(S&& s)
    {
        willChange();
        std::wstring::operator=(std::forward<S>(s));
        return *this;
    }
};
static_assert(sizeof(ParagraphContents) == sizeof(std::wstring), "a paragraph's record keeps its size");

class MTextRecord final : public RecordOf<MTextRecord> {
public:
    MTextRecord() : RecordOf(EntityKind::MText) {}
    QvGePoint3d location;
    QvGeVector3d direction{1.0, 0.0, 0.0};
    double width = 0.0;
    double textHeight = 1.0;
    double lineSpacingFactor = 1.0;
    std::uint8_t attachment = 1;
    NameRef style = nullptr;
    // A change of the contents forgets sizeMemo, and is announced to the undo journal first
    // (ParagraphContents): its copy of a paragraph leaves the characters out till then.
    ParagraphContents contents;
    mutable MTextSizeMemo sizeMemo;
};

class RTextRecord final : public RecordOf<RTextRecord> {
public:
    RTextRecord() : RecordOf(EntityKind::RText) {}
    QvGePoint3d position;  // world
    double height = 1.0;
    double rotation = 0.0;  // in its own system
    NameRef style = nullptr;
    std::wstring contents;
};

class InsertRecord final : public RecordOf<InsertRecord> {
public:
    InsertRecord() : RecordOf(EntityKind::BlockReference) {}
    NameRef block = nullptr;
    QvGePoint3d position;  // world
    QvGeVector3d scale{1.0, 1.0, 1.0};
    double rotation = 0.0;  // in its own system
    std::vector<std::uint32_t> attributes;  // indices of its ATTRIB records
};

class LineRecord final : public RecordOf<LineRecord> {
public:
    LineRecord() : RecordOf(EntityKind::Line) {}
    QvGePoint3d start;
    QvGePoint3d end;
};

// A new record of the kind with the database defaults (layer "0", style "Standard").
std::unique_ptr<QvDbImpObject> newRecord(EntityKind kind);

// Typed views; the caller has checked the kind.
inline TextRecord& asTextRecord(QvDbImpObject& r) { return static_cast<TextRecord&>(r); }
inline const TextRecord& asTextRecord(const QvDbImpObject& r) { return static_cast<const TextRecord&>(r); }
inline MTextRecord& asMTextRecord(QvDbImpObject& r) { return static_cast<MTextRecord&>(r); }
inline const MTextRecord& asMTextRecord(const QvDbImpObject& r) { return static_cast<const MTextRecord&>(r); }
inline RTextRecord& asRTextRecord(QvDbImpObject& r) { return static_cast<RTextRecord&>(r); }
inline const RTextRecord& asRTextRecord(const QvDbImpObject& r) { return static_cast<const RTextRecord&>(r); }
inline InsertRecord& asInsertRecord(QvDbImpObject& r) { return static_cast<InsertRecord&>(r); }
inline const InsertRecord& asInsertRecord(const QvDbImpObject& r) { return static_cast<const InsertRecord&>(r); }
inline LineRecord& asLineRecord(QvDbImpObject& r) { return static_cast<LineRecord&>(r); }
inline const LineRecord& asLineRecord(const QvDbImpObject& r) { return static_cast<const LineRecord&>(r); }

// The entity's type name: its kind's name, or the name an opaque entity was read with.
const wchar_t* typeNameOf(const QvDbImpObject& r);
// The same with its length, which an entity list needs for every entity it makes: the
// host's own kinds answered inline, from views of string literals (each followed by its
// terminating zero) in the order of EntityKind.
inline constexpr std::wstring_view kKindNames[] = {L"TEXT", L"ATTDEF", L"ATTRIB", L"MTEXT", L"RTEXT", L"INSERT", L"LINE"};
std::wstring_view opaqueTypeNameView(const QvDbImpObject& r);
inline std::wstring_view typeNameViewOf(const QvDbImpObject& r)
{
    const auto k = static_cast<std::size_t>(r.kind);
    return k < std::size(kKindNames) ? kKindNames[k] : opaqueTypeNameView(r);
}

// The style name of a text kind (TEXT, ATTDEF, ATTRIB, MTEXT, RTEXT); null for others.
NameRef styleOf(const QvDbImpObject& r);

}  // namespace qvsim
