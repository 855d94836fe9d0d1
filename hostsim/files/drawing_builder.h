// The drawing reader inside: JSON events in, database out, built as the file goes by.
// Each object's members are held until the object ends, then it becomes a record or a
// table entry; nothing else of the file is kept. Not for use outside files/.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hostsim/db/database.h"
#include "hostsim/files/json_capture.h"
#include "hostsim/files/reader_values.h"

namespace qvsim {

enum class Placement : std::uint8_t { ModelSpace, Block, Attributes };

// Hashes and compares std::string keys with string_view lookups.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

class DrawingBuilder {
public:
    explicit DrawingBuilder(Database& db)
        : m_db(db), m_layerZero(internName(L"0")), m_standardStyle(internName(L"Standard"))
    {
    }

    // ---- the events of parseJsonEvents ----
    bool Null();
    bool Bool(bool b);
    bool Number(std::string_view text);
    bool String(std::string_view text);
    bool Key(std::string_view key);
    bool StartObject();
    bool EndObject();
    bool StartArray();
    bool EndArray();

    // Where the parser stands, set before each event: values are placed by it.
    std::size_t position = 0;
    // Notes for the transcript (table names merged); set once the file is read.
    const std::vector<std::string>& notes() const { return m_notes; }

    // ---- the model space entities read on several threads (entity_runs.cpp) ----
    using Records = std::vector<std::unique_ptr<QvDbImpObject>>;
    // Set before the parse: it then halts at the top level's "entities" array, which
    // stoppedAt() tells (its first byte), with everything before it read.
    void haltAtEntities() { m_haltAtEntities = true; }
    std::size_t stoppedAt() const { return m_stoppedAt; }
    // A builder of runs of that array's entries, for one thread: it reads the tables of
    // `head`, which must not change while it lives.
    struct ForRuns {};
    DrawingBuilder(ForRuns, const DrawingBuilder& head);
    // The next run, from the array's entry `position`: its records, attributes after
    // their block reference, go to `out` instead of the database, their text unsettled.
    void beginRun(Records& out, std::size_t position);
    // The dependent points of a run's single-line text, once the styles are known (else
    // the head settles them at the end). Fonts load and cache as they are asked for: one
    // thread at a time may measure.
    void settleRun(Records& records) const;
    // Back on the head: a run's records placed in the database in order; false when the
    // database refuses one (a handle used twice).
    bool adoptRun(Records& records);
    // The names a run builder's entities used before their tables were read.
    void takeForwardNames(const DrawingBuilder& runs);
    // Ends the array and skips the first three events of what follows (the stand-in
    // opening that lets the rest of the top level be parsed on its own).
    void resumeAfterEntities(int skipEvents)
    {
        --m_size;
        m_halt = false;
        m_skip = skipEvents;
    }

private:
    enum class Purpose : std::uint8_t {
        Top, Sysvars, Ucs, AnnotationScale, Layer, Style, Block, Entity,  // objects
        Layers, Styles, Blocks, Entities, Attributes                       // lists
    };
    struct PendingEntity {
        std::vector<JsonMember> members;
        std::size_t offset = 0;
        std::size_t position = 0;
    };
    struct Frame {
        Purpose purpose = Purpose::Top;
        std::size_t offset = 0;    // where it starts
        std::size_t position = 0;  // an entry's place in its list; a list's entries so far
        std::string_view key;      // objects: the member being read
        std::vector<JsonMember> members;
        Placement placement = Placement::ModelSpace;  // entities and their lists
        int block = -1;
        std::vector<PendingEntity> attributes;  // an INSERT's, until it is complete
        bool isList() const { return purpose >= Purpose::Layers; }
    };
    // A table name: the spelling of its first entry, by its case-folded name.
    struct Table {
        std::unordered_map<std::wstring, std::size_t> byFolded;
        std::unordered_map<std::string, NameRef, TextHash, std::equal_to<>> bySpelling;
        // The spelling looked up last and its name (entries are never changed once
        // made): runs of entities on one layer or style skip the hashing.
        std::string lastSpelling;
        NameRef lastRef = nullptr;
        // Names used before their entry was read, by their spelling: where first, for
        // the message.
        struct Forward {
            std::size_t offset;
            std::string message;
            NameRef provisional;
        };
        std::unordered_map<std::wstring, Forward> forward;
    };

    std::size_t here() const { return position; }
    Frame& top() { return m_frames[m_size - 1]; }
    Frame& push(Purpose p, std::size_t offset);
    void value(JsonToken&& v);
    void start(bool object);
    void end();
    void finishCapture();
    void addMember(Frame& f, JsonToken&& v);
    // A scalar value: made in place as a member of the object being read, the usual
    // case, or handed to value() (the top level, or a list, which refuses it).
    void scalar(JsonToken::Type type, bool flag, std::string_view text);
    JsonToken* memberSlot();  // the new member's value, or null where value() decides

    // ---- parts ----
    void topValue(Frame& f, JsonToken&& v);
    void topStart(Frame& f, bool object);
    void finishDocument(Frame& f);
    void readSysvars(Frame& f);
    void readUcs(Frame& f);
    void readAnnotationScale(Frame& f);
    void readLayer(Frame& f);
    void readStyle(Frame& f);
    void readBlock(Frame& f);
    // entity_reader.cpp
    void readEntity(std::vector<JsonMember>& members, std::size_t offset, std::size_t position,
                    Placement where, int block, QvDbImpObject* insert, std::vector<PendingEntity>* attributes);
    std::unique_ptr<QvDbImpObject> buildEntity(std::vector<JsonMember>& members, std::size_t offset,
                                               std::size_t position, Placement where, const JsonToken** attributes,
                                               const JsonToken** handle);
    void place(std::unique_ptr<QvDbImpObject> rec, const JsonToken& handle, Placement where, int block,
               QvDbImpObject* insert, QvDbImpObject*& placed);

    // ---- names ----
    NameRef nameRef(Table& table, const JsonToken& v, std::string_view field, const char* tableName);
    void addName(Table& table, NameRef name, std::size_t index);
    std::wstring folded(std::wstring_view name) const;
    void resolveForwardNames();
    void checkBlockCycles();
    // An entry whose name differs from an earlier one's only in case joins that one, with
    // a note; the very same spelling twice is an error.
    void mergeInto(const char* what, const std::wstring& name, NameRef into, const JsonToken& nameField);

    Database& m_db;
    // The style of an entity that names none: the table's entry for "Standard" however
    // the table spells it ("standard"), once the table is read.
    NameRef defaultStyle() const;
    // The entries of a table: a run's builder looks them up in the head's (which does not
    // change while runs are read), keeping only its own cache and forward names.
    const Table& entriesOf(const Table& own) const;
    const DrawingBuilder* m_head = nullptr;
    const NameRef m_layerZero, m_standardStyle;  // what entities name when they name none
    std::vector<Frame> m_frames;  // slots are reused: their member lists keep their room
    std::size_t m_size = 0;
    JsonCapture m_capture;
    bool m_capturing = false;
    ValueReader m_values;
    std::vector<std::int8_t> m_fieldIds;  // the entity being built: each member's field, or -1
    std::string m_order;                  // and the codes of its member order
    bool m_topSeen[9] = {};
    std::string m_topOrder;
    bool m_stylesRead = false;
    std::size_t m_entitiesRead = 0;  // entities read so far: Ctrl-C is looked at every 256
    std::vector<std::uint32_t> m_unsettled;  // texts read before their styles
    std::vector<std::size_t> m_blockOffsets;
    Table m_layers, m_styles, m_blocks;
    bool m_renamed = false;  // some record holds a name spelled unlike its entry
    std::vector<std::string> m_merges;
    std::vector<std::string> m_notes;
    bool m_haltAtEntities = false;
    bool m_halt = false;
    std::size_t m_stoppedAt = 0;
    int m_skip = 0;              // events still to skip
    Records* m_run = nullptr;    // a run's builder: where its records go
};

}  // namespace qvsim
