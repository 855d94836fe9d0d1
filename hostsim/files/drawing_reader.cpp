// Loading drawing files: the file's events build the database as they arrive; the
// top level, system variables, the UCS, the annotation scale and the tables here,
// entities in entity_reader.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <exception>
#include <new>

#include "hostsim/base/console.h"
#include "hostsim/db/text_layout.h"
#include "hostsim/db/value_checks.h"
#include "hostsim/files/drawing_builder.h"
#include "hostsim/files/drawing_bytes.h"
#include "hostsim/files/drawing_fields.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/files/entity_runs.h"
#include "hostsim/files/json_events.h"
#include "hostsim/files/json_numbers.h"
#include "hostsim/files/member_order.h"
#include "hostsim/files/text_checks.h"
#include "hostsim/progress/interrupt.h"

namespace qvsim {

// ---- events ----

DrawingBuilder::Frame& DrawingBuilder::push(Purpose p, std::size_t offset)
{
    if (m_size == m_frames.size())
        m_frames.emplace_back();
    Frame& f = m_frames[m_size++];
    f.purpose = p;
    f.offset = offset;
    f.position = 0;
    f.key = {};
    f.members.clear();
    f.placement = Placement::ModelSpace;
    f.block = -1;
    f.attributes.clear();
    return f;
}

JsonToken* DrawingBuilder::memberSlot()
{
    if (m_size == 0)
        return nullptr;
    Frame& f = top();
    if (f.purpose == Purpose::Top || f.isList())
        return nullptr;
    JsonMember& m = f.members.emplace_back();
    m.key = f.key;
    m.value.offset = here();
    return &m.value;
}

void DrawingBuilder::scalar(JsonToken::Type type, bool flag, std::string_view text)
{
    JsonToken* slot = memberSlot();
    JsonToken elsewhere;
    JsonToken& v = slot ? *slot : elsewhere;
    v.type = type;
    v.flag = flag;
    v.text = text;
    if (!slot)
        value(std::move(elsewhere));
}

bool DrawingBuilder::Null()
{
    if (m_capturing)
        return m_capture.null(), true;
    scalar(JsonToken::Null, false, {});
    return true;
}

bool DrawingBuilder::Bool(bool b)
{
    if (m_capturing)
        return m_capture.boolean(b), true;
    scalar(JsonToken::Bool, b, {});
    return true;
}

bool DrawingBuilder::Number(std::string_view text)
{
    if (m_skip)
        return --m_skip, true;
    if (m_capturing)
        return m_capture.number(text), true;
    scalar(JsonToken::Number, false, text);
    return true;
}

bool DrawingBuilder::String(std::string_view text)
{
    if (m_capturing)
        return m_capture.string(text), true;
    scalar(JsonToken::String, false, text);
    return true;
}

bool DrawingBuilder::Key(std::string_view key)
{
    if (m_skip)
        return --m_skip, true;
    if (m_capturing)
        return m_capture.key(key), true;
    top().key = key;
    return true;
}

bool DrawingBuilder::StartObject()
{
    if (m_skip)
        return --m_skip, true;
    if (m_capturing)
        return m_capture.startObject(), true;
    start(true);
    return true;
}

bool DrawingBuilder::StartArray()
{
    if (m_capturing)
        return m_capture.startArray(), true;
    start(false);
    return !m_halt;
}

bool DrawingBuilder::EndObject()
{
    if (!m_capturing)
        return end(), true;
    m_capture.end();
    if (m_capture.done())
        finishCapture();
    return true;
}

bool DrawingBuilder::EndArray() { return EndObject(); }

void DrawingBuilder::addMember(Frame& f, JsonToken&& v)
{
    f.members.push_back(JsonMember{f.key, std::move(v)});
}

void DrawingBuilder::finishCapture()
{
    m_capturing = false;
    JsonToken v;
    m_capture.take(v);
    Frame& f = top();
    if (f.purpose == Purpose::Top)
        topValue(f, std::move(v));
    else
        addMember(f, std::move(v));
}

void DrawingBuilder::value(JsonToken&& v)
{
    v.offset = here();
    if (m_size == 0)
        throw JsonFault{here(), "a drawing must be a JSON object"};
    Frame& f = top();
    switch (f.purpose) {
    case Purpose::Top: topValue(f, std::move(v)); return;
    case Purpose::Layers: throw JsonFault{here(), "a layer must be an object"};
    case Purpose::Styles: throw JsonFault{here(), "a style must be an object"};
    case Purpose::Blocks: throw JsonFault{here(), "a block must be an object"};
    case Purpose::Entities:
    case Purpose::Attributes: throw JsonFault{here(), "an entity must be an object"};
    default: addMember(f, std::move(v)); return;
    }
}

void DrawingBuilder::start(bool object)
{
    if (m_size == 0) {
        if (!object)
            throw JsonFault{here(), "a drawing must be a JSON object"};
        push(Purpose::Top, here());
        return;
    }
    Frame& f = top();
    if (f.purpose == Purpose::Top) {
        topStart(f, object);
        return;
    }
    if (f.isList()) {
        if (!object) {
            JsonToken none;
            value(std::move(none));  // fails with what the list holds
        }
        const Purpose list = f.purpose;
        const std::size_t position = f.position++;
        const Placement placement = list == Purpose::Attributes ? Placement::Attributes : f.placement;
        const int block = f.block;
        Frame& entry = push(list == Purpose::Layers   ? Purpose::Layer
                            : list == Purpose::Styles ? Purpose::Style
                            : list == Purpose::Blocks ? Purpose::Block
                                                      : Purpose::Entity,
                            here());
        entry.position = position;
        entry.placement = placement;
        entry.block = block;
        if (list == Purpose::Blocks) {
            // The definition exists from its start: its entities are placed in it as they come.
            m_db.blocks().emplace_back();
            entry.block = static_cast<int>(m_db.blocks().size() - 1);
            m_blockOffsets.push_back(here());
        }
        return;
    }
    // A member whose value is an array or object: the lists the reader walks into,
    // everything else captured whole.
    if (!object && f.purpose == Purpose::Block && f.key == "entities") {
        JsonToken marker;  // keeps the member's place in the order
        marker.type = JsonToken::Listed;
        marker.offset = here();
        addMember(f, std::move(marker));
        const int block = f.block;
        Frame& list = push(Purpose::Entities, here());
        list.placement = Placement::Block;
        list.block = block;
        return;
    }
    if (!object && f.purpose == Purpose::Entity && f.key == "attributes") {
        // Known to be a block reference, or not known yet: read as its attributes.
        bool otherKind = false;
        for (const JsonMember& m : f.members)
            if (m.key == "type")
                otherKind = !(m.value.type == JsonToken::String && m.value.text == "INSERT");
        if (!otherKind) {
            JsonToken marker;
            marker.type = JsonToken::Listed;
            marker.offset = here();
            addMember(f, std::move(marker));
            push(Purpose::Attributes, here());
            return;
        }
    }
    m_capturing = true;
    if (object)
        m_capture.beginObject(here());
    else
        m_capture.beginArray(here());
}

void DrawingBuilder::end()
{
    Frame& f = top();
    switch (f.purpose) {
    case Purpose::Top: finishDocument(f); break;
    case Purpose::Sysvars: readSysvars(f); break;
    case Purpose::Ucs: readUcs(f); break;
    case Purpose::AnnotationScale: readAnnotationScale(f); break;
    case Purpose::Layer: readLayer(f); break;
    case Purpose::Style: readStyle(f); break;
    case Purpose::Block: readBlock(f); break;
    case Purpose::Entity:
        if (f.placement == Placement::Attributes) {
            if (!f.attributes.empty())
                throw JsonFault{f.offset, "\"attributes\" belong to block references (INSERT) only, not to "
                                          "their attributes"};
            // Held by the block reference until it is complete: it is placed first.
            Frame& insert = m_frames[m_size - 3];
            insert.attributes.push_back(PendingEntity{std::move(f.members), f.offset, f.position});
        } else {
            // Ctrl-C stops a long read between two entities: nothing is opened.
            if ((++m_entitiesRead & 0xFF) == 0 && interruptRequested())
                throw JsonFault{f.offset, kInterruptedReason};
            readEntity(f.members, f.offset, f.position, f.placement, f.block, nullptr, &f.attributes);
        }
        break;
    case Purpose::Styles: m_stylesRead = true; break;
    default: break;
    }
    --m_size;
}

// ---- the top level ----

void DrawingBuilder::topValue(Frame& f, JsonToken&& v)
{
    const int part = topField(f.key);
    m_values.clear();
    if (part < 0) {
        // Unknown members of the top level are kept as they are.
        if (!m_db.extra)
            m_db.extra = std::make_shared<ExtraFields>();
        const_cast<ExtraFields&>(*m_db.extra).members.emplace_back(std::string(f.key), v.json());
        m_topOrder += static_cast<char>(kExtraMember);
        m_topOrder += '\0';
        return;
    }
    if (m_topSeen[part])
        m_values.fail(v.offset, ValueReader::quoted(kTopNames[part]) + " appears twice");
    m_topSeen[part] = true;
    m_topOrder += static_cast<char>(part);
    m_topOrder += '\0';
    if (part == kTopFormat) {
        if (v.type != JsonToken::String || v.text != "qvhx-drawing")
            m_values.fail(v.offset, "\"format\" must be \"qvhx-drawing\"");
    } else if (part == kTopVersion) {
        JsonNumber n;
        if (v.type != JsonToken::Number || readJsonNumber(v.text, n) != NumberRead::Ok || !n.isInteger ||
            n.integer != 1)
            m_values.fail(v.offset, "\"version\" must be 1 (the only version this host reads)");
    } else if (part == kTopSysvars || part == kTopUcs || part == kTopAnnotationScale) {
        m_values.fail(v.offset, ValueReader::quoted(kTopNames[part]) + " must be an object");
    } else {
        m_values.fail(v.offset, ValueReader::quoted(kTopNames[part]) + " must be an array");
    }
}

void DrawingBuilder::topStart(Frame& f, bool object)
{
    const int part = topField(f.key);
    const bool wantsObject = part == kTopSysvars || part == kTopUcs || part == kTopAnnotationScale;
    const bool wantsArray = part == kTopLayers || part == kTopStyles || part == kTopBlocks || part == kTopEntities;
    if (part < 0 || part == kTopFormat || part == kTopVersion || object != wantsObject ||
        (!object && !wantsArray)) {
        if (part < 0) {
            m_capturing = true;
            if (object)
                m_capture.beginObject(here());
            else
                m_capture.beginArray(here());
            return;
        }
        JsonToken wrong;
        wrong.type = JsonToken::Raw;  // fails with what the member must be
        wrong.offset = here();
        topValue(f, std::move(wrong));
        return;
    }
    if (m_topSeen[part])
        throw JsonFault{here(), ValueReader::quoted(kTopNames[part]) + " appears twice"};
    m_topSeen[part] = true;
    m_topOrder += static_cast<char>(part);
    m_topOrder += '\0';
    static constexpr Purpose kPurposes[kTopCount] = {Purpose::Top,    Purpose::Top,      Purpose::Sysvars,
                                                     Purpose::Ucs,    Purpose::AnnotationScale, Purpose::Layers,
                                                     Purpose::Styles, Purpose::Blocks,   Purpose::Entities};
    push(kPurposes[part], here());
    if (part == kTopEntities && m_haltAtEntities) {
        m_haltAtEntities = false;
        m_halt = true;
        m_stoppedAt = here();
    }
}

void DrawingBuilder::finishDocument(Frame& f)
{
    m_values.clear();
    if (!m_topSeen[kTopFormat])
        m_values.fail(f.offset, "\"format\" is missing: not a drawing file");
    if (!m_topSeen[kTopVersion])
        m_values.fail(f.offset, "\"version\" is missing");
    // The index is taken after the entry is added: in one call's arguments the
    // table's size could be read before the add, and a forward use of "0" or
    // "Standard" would then be settled on the entry before it.
    if (m_db.findLayer(L"0") < 0) {
        const auto zero = static_cast<std::size_t>(m_db.addLayer(L"0"));
        addName(m_layers, m_db.layers()[zero].name, zero);
    }
    if (m_db.findStyle(L"Standard") < 0) {
        const auto standard = static_cast<std::size_t>(m_db.addStyle(L"Standard", "DejaVuSans.ttf"));
        addName(m_styles, m_db.styles()[standard].name, standard);
    }
    resolveForwardNames();
    checkBlockCycles();
    for (std::uint32_t index : m_unsettled)
        settleTextLayout(asTextRecord(*m_db.object(index)), &m_db);
    // The host writes the top level in its own order; a file that had another keeps it.
    static const std::string kHostOrder = [] {
        std::string s;
        for (int p = 0; p < kTopCount; ++p)
            s += static_cast<char>(p), s += '\0';
        return s;
    }();
    std::string fields;  // the order without the unknown members at the end
    std::size_t end = m_topOrder.size();
    while (end >= 2 && static_cast<std::uint8_t>(m_topOrder[end - 2]) == kExtraMember)
        end -= 2;
    if (m_topOrder.compare(0, end, kHostOrder) != 0) {
        if (!m_db.extra)
            m_db.extra = std::make_shared<ExtraFields>();
        const_cast<ExtraFields&>(*m_db.extra).order = internMemberOrder(m_topOrder);
    }
    if (!m_merges.empty()) {
        std::string note = "Table names that differ only in case were merged: ";
        constexpr std::size_t kListed = 10;
        for (std::size_t i = 0; i < m_merges.size() && i < kListed; ++i)
            note += (i ? ", " : "") + m_merges[i];
        if (m_merges.size() > kListed)
            note += " and " + std::to_string(m_merges.size() - kListed) + " more";
        m_notes.push_back(note + ".");
    }
}

void DrawingBuilder::readSysvars(Frame& f)
{
    m_values.clear();
    for (const JsonMember& m : f.members) {
        const std::wstring name = fromUtf8(m.key);
        const JsonToken& x = m.value;
        JsonNumber n;
        if (x.type == JsonToken::Number && readJsonNumber(x.text, n) == NumberRead::Ok && n.isInteger)
            m_db.sysvars[name] = SysvarValue(n.integer);
        else if (x.type == JsonToken::Number && readJsonNumber(x.text, n) == NumberRead::Ok && std::isfinite(n.value))
            m_db.sysvars[name] = SysvarValue(n.value);
        else if (x.type == JsonToken::String)
            m_db.sysvars[name] = SysvarValue(fromUtf8(x.text));
        else
            m_values.fail(x.offset, "system variable " + ValueReader::quoted(m.key) + " must be a number or a string");
    }
}

void DrawingBuilder::readUcs(Frame& f)
{
    m_values.clear();
    Ucs ucs;
    const JsonToken* last = nullptr;
    for (const JsonMember& m : f.members) {
        if (m.key == "origin")
            ucs.origin = m_values.point(m.value, "origin");
        else if (m.key == "xaxis")
            ucs.xAxis = m_values.direction(m.value, "xaxis");
        else if (m.key == "yaxis")
            ucs.yAxis = m_values.direction(m.value, "yaxis"), last = &m.value;
    }
    if (ucs.xAxis.crossProduct(ucs.yAxis).isZeroLength(QvGeTol{1e-10, 1e-10}))
        m_values.fail(last ? last->offset : f.offset, "\"yaxis\" must not be parallel to \"xaxis\"");
    m_db.setUcs(ucs);
}

void DrawingBuilder::readAnnotationScale(Frame& f)
{
    m_values.clear();
    AnnotationScale& s = m_db.annotationScale();
    for (const JsonMember& m : f.members) {
        if (m.key == "name")
            s.name = m_values.text(m.value, "name");
        else if (m.key == "paper")
            s.paper = m_values.positive(m.value, "paper");
        else if (m.key == "drawing")
            s.drawing = m_values.positive(m.value, "drawing");
    }
}

// ---- tables ----

namespace {

// The members of a table entry: its fields by id (duplicates refused), the unknown
// ones kept, and how the file ordered them when that is not the host's order.
struct EntryMembers {
    const JsonToken* field[kTableFieldCount] = {};
    ExtraFields extra;
    std::string order;
};

EntryMembers sortMembers(std::vector<JsonMember>& members, bool style, bool block, const ValueReader& values,
                         std::initializer_list<int> hostOrder)
{
    EntryMembers e;
    for (JsonMember& m : members) {
        const int id = tableField(m.key, style, block);
        if (id < 0) {
            e.extra.members.emplace_back(std::string(m.key), m.value.json());
            e.order += static_cast<char>(kExtraMember);
            e.order += '\0';
            continue;
        }
        if (e.field[id])
            values.fail(m.value.offset, ValueReader::quoted(kTableFieldNames[id]) + " appears twice");
        e.field[id] = &m.value;
        e.order += static_cast<char>(id);
        e.order += static_cast<char>(id == kTableLocked || id == kTableName || id == kTableFont || id == kTableEntities
                                         ? 0
                                         : integerFlags(m.value));
    }
    std::string host;
    for (int id : hostOrder)
        host += static_cast<char>(id), host += '\0';
    std::size_t end = e.order.size();
    while (end >= 2 && static_cast<std::uint8_t>(e.order[end - 2]) == kExtraMember)
        end -= 2;
    if (e.order.compare(0, end, host) == 0)
        e.order.clear();
    return e;
}

ExtraFieldsPtr keptFields(EntryMembers& e)
{
    if (e.extra.members.empty() && e.order.empty())
        return nullptr;
    if (!e.order.empty())
        e.extra.order = internMemberOrder(e.order);
    return std::make_shared<const ExtraFields>(std::move(e.extra));
}

}  // namespace

std::wstring DrawingBuilder::folded(std::wstring_view name) const
{
    // The same folding as the tables' own comparison (sameName).
    std::wstring f(name);
    for (wchar_t& c : f)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return f;
}

NameRef DrawingBuilder::defaultStyle() const
{
    const Table& styles = entriesOf(m_styles);
    if (styles.byFolded.empty())
        return m_standardStyle;
    const auto it = styles.byFolded.find(folded(*m_standardStyle));
    return it == styles.byFolded.end() ? m_standardStyle : m_db.styles()[it->second].name;
}

const DrawingBuilder::Table& DrawingBuilder::entriesOf(const Table& own) const
{
    if (!m_head)
        return own;
    return &own == &m_layers ? m_head->m_layers : &own == &m_styles ? m_head->m_styles : m_head->m_blocks;
}

void DrawingBuilder::addName(Table& table, NameRef name, std::size_t index)
{
    table.byFolded.emplace(folded(*name), index);
}

void DrawingBuilder::noteMerge(const char* what, const std::wstring& name, NameRef into)
{
    m_merges.push_back(std::string(what) + " \"" + toUtf8(name) + "\" into \"" + toUtf8(*into) + "\"");
}

void DrawingBuilder::readLayer(Frame& f)
{
    m_values.clear();
    m_values.context = "layer " + std::to_string(f.position + 1) + ": ";
    EntryMembers e = sortMembers(f.members, false, false, m_values, {kTableName, kTableLocked});
    if (!e.field[kTableName])
        m_values.fail(f.offset, "\"name\" is missing");
    const std::wstring name = m_values.text(*e.field[kTableName], "name");
    if (name.empty())
        m_values.fail(e.field[kTableName]->offset, "\"name\" must not be empty");
    Layer layer;
    layer.name = internName(name);
    if (e.field[kTableLocked])
        layer.locked = m_values.boolean(*e.field[kTableLocked], "locked");
    if (auto it = m_layers.byFolded.find(folded(name)); it != m_layers.byFolded.end()) {
        const NameRef first = m_db.layers()[it->second].name;
        if (*first == name)
            m_values.fail(e.field[kTableName]->offset, "\"name\": layer \"" + toUtf8(name) + "\" is listed twice");
        noteMerge("layer", name, first);
        return;
    }
    layer.extra = keptFields(e);
    m_db.layers().push_back(layer);
    addName(m_layers, layer.name, m_db.layers().size() - 1);
}

void DrawingBuilder::readStyle(Frame& f)
{
    m_values.clear();
    m_values.context = "style " + std::to_string(f.position + 1) + ": ";
    EntryMembers e =
        sortMembers(f.members, true, false, m_values, {kTableName, kTableFont, kTableWidthFactor, kTableOblique});
    if (!e.field[kTableName])
        m_values.fail(f.offset, "\"name\" is missing");
    const std::wstring name = m_values.text(*e.field[kTableName], "name");
    if (name.empty())
        m_values.fail(e.field[kTableName]->offset, "\"name\" must not be empty");
    TextStyle style;
    style.name = internName(name);
    if (e.field[kTableFont])
        style.font = std::string(m_values.utf8(*e.field[kTableFont], "font"));
    if (e.field[kTableWidthFactor])
        style.widthFactor = m_values.positive(*e.field[kTableWidthFactor], "widthFactor");
    if (const JsonToken* o = e.field[kTableOblique]) {
        style.oblique = m_values.number(*o, "oblique");
        if (!isObliqueAngle(style.oblique))
            m_values.fail(o->offset, "\"oblique\" must be an angle within 85 degrees of upright (radians)");
    }
    if (auto it = m_styles.byFolded.find(folded(name)); it != m_styles.byFolded.end()) {
        const NameRef first = m_db.styles()[it->second].name;
        if (*first == name)
            m_values.fail(e.field[kTableName]->offset, "\"name\": style \"" + toUtf8(name) + "\" is listed twice");
        noteMerge("style", name, first);
        return;
    }
    style.extra = keptFields(e);
    m_db.styles().push_back(std::move(style));
    addName(m_styles, m_db.styles().back().name, m_db.styles().size() - 1);
}

void DrawingBuilder::readBlock(Frame& f)
{
    m_values.clear();
    m_values.context = "block " + std::to_string(f.position + 1) + ": ";
    EntryMembers e = sortMembers(f.members, false, true, m_values, {kTableName, kTableBase, kTableEntities});
    if (!e.field[kTableName])
        m_values.fail(f.offset, "\"name\" is missing");
    const std::wstring name = m_values.text(*e.field[kTableName], "name");
    if (name.empty())
        m_values.fail(e.field[kTableName]->offset, "\"name\" must not be empty");
    auto& blocks = m_db.blocks();
    const auto index = static_cast<std::size_t>(f.block);
    BlockDefinition& def = blocks[index];
    def.name = internName(name);
    if (e.field[kTableBase])
        def.base = m_values.point(*e.field[kTableBase], "base");
    if (e.field[kTableEntities] && e.field[kTableEntities]->type != JsonToken::Listed)
        m_values.fail(e.field[kTableEntities]->offset, "\"entities\" must be an array");
    if (auto it = m_blocks.byFolded.find(folded(name)); it != m_blocks.byFolded.end()) {
        BlockDefinition& first = blocks[it->second];
        if (*first.name == name)
            m_values.fail(e.field[kTableName]->offset, "\"name\": block \"" + toUtf8(name) + "\" is listed twice");
        // Its entities join the first definition: nothing of the file is dropped.
        noteMerge("block", name, first.name);
        for (std::uint32_t i : def.entities) {
            m_db.object(i)->ownerIndex = static_cast<std::uint32_t>(it->second);
            first.entities.push_back(i);
        }
        if (index + 1 == blocks.size()) {
            blocks.pop_back();
            m_blockOffsets.pop_back();
        }
        return;
    }
    def.extra = keptFields(e);
    addName(m_blocks, def.name, index);
}

// ---- names used by entities ----

NameRef DrawingBuilder::nameRef(Table& table, const JsonToken& v, std::string_view field, const char* tableName)
{
    const std::string_view spelling = m_values.utf8(v, field);
    if (table.lastRef && spelling == table.lastSpelling)
        return table.lastRef;
    const Table& entries = entriesOf(table);
    for (const Table* known : {static_cast<const Table*>(&table), &entries}) {
        if (auto it = known->bySpelling.find(spelling); it != known->bySpelling.end()) {
            table.lastSpelling.assign(spelling);
            table.lastRef = it->second;
            return it->second;
        }
    }
    const std::wstring name = fromUtf8(spelling);
    const std::wstring key = folded(name);
    NameRef ref = nullptr;
    if (auto it = entries.byFolded.find(key); it != entries.byFolded.end()) {
        if (&table == &m_layers)
            ref = m_db.layers()[it->second].name;
        else if (&table == &m_styles)
            ref = m_db.styles()[it->second].name;
        else
            ref = m_db.blocks()[it->second].name;
    } else {
        // Not read yet (the table may come later in the file): settled at the end.
        ref = internName(name);
        table.forward.emplace(key, Table::Forward{v.offset,
                                                  m_values.prefix() + ValueReader::quoted(field) + ": \"" +
                                                      std::string(spelling) + "\" is not in " + tableName,
                                                  ref});
    }
    table.bySpelling.emplace(std::string(spelling), ref);
    return ref;
}

void DrawingBuilder::resolveForwardNames()
{
    std::unordered_map<NameRef, NameRef> renamed;
    auto settle = [&](Table& table, auto entryName) {
        for (const auto& [key, use] : table.forward) {
            auto it = table.byFolded.find(key);
            if (it == table.byFolded.end())
                throw JsonFault{use.offset, use.message};
            const NameRef entry = entryName(it->second);
            if (entry != use.provisional)
                renamed.emplace(use.provisional, entry);
        }
    };
    settle(m_layers, [&](std::size_t i) { return m_db.layers()[i].name; });
    settle(m_styles, [&](std::size_t i) { return m_db.styles()[i].name; });
    settle(m_blocks, [&](std::size_t i) { return m_db.blocks()[i].name; });
    // Entities read before the styles that named none took the host's spelling of
    // "Standard": they name the table's entry, however the table spells it.
    if (const NameRef standard = defaultStyle(); standard != m_standardStyle)
        renamed.emplace(m_standardStyle, standard);
    if (renamed.empty())
        return;
    // Records name their entries by the entry's own spelling.
    auto fix = [&](NameRef& ref) {
        if (auto it = renamed.find(ref); it != renamed.end())
            ref = it->second;
    };
    for (std::size_t i = 1; i < m_db.objectSlots(); ++i) {
        QvDbImpObject* r = m_db.object(static_cast<std::uint32_t>(i));
        if (!r)
            continue;
        fix(r->layer);
        switch (r->kind) {
        case EntityKind::Text:
        case EntityKind::AttributeDefinition:
        case EntityKind::Attribute: fix(asTextRecord(*r).style); break;
        case EntityKind::MText: fix(asMTextRecord(*r).style); break;
        case EntityKind::RText: fix(asRTextRecord(*r).style); break;
        case EntityKind::BlockReference: fix(asInsertRecord(*r).block); break;
        default: break;
        }
    }
}

void DrawingBuilder::checkBlockCycles()
{
    // Depth-first over "block holds a reference to block", with a stack of its own
    // (blocks may nest deeper than the call stack would bear); grey marks the path.
    const auto& blocks = m_db.blocks();
    std::vector<std::uint8_t> state(blocks.size(), 0);  // 0 new, 1 on the path, 2 done
    struct Visit {
        std::size_t block;
        std::size_t next;  // the next of its entities to look at
    };
    std::vector<Visit> path;
    for (std::size_t root = 0; root < blocks.size(); ++root) {
        if (state[root])
            continue;
        state[root] = 1;
        path.push_back({root, 0});
        while (!path.empty()) {
            Visit& v = path.back();
            const auto& entities = blocks[v.block].entities;
            if (v.next == entities.size()) {
                state[v.block] = 2;
                path.pop_back();
                continue;
            }
            const QvDbImpObject* e = m_db.object(entities[v.next++]);
            if (!e || e->kind != EntityKind::BlockReference || !asInsertRecord(*e).block)
                continue;
            auto it = m_blocks.byFolded.find(folded(*asInsertRecord(*e).block));
            if (it == m_blocks.byFolded.end())
                continue;
            const std::size_t inner = it->second;
            if (state[inner] == 1)
                throw JsonFault{m_blockOffsets[v.block], "block \"" + toUtf8(*blocks[v.block].name) +
                                                             "\": holds a reference to block \"" +
                                                             toUtf8(*asInsertRecord(*e).block) +
                                                             "\", which holds this block again"};
            if (state[inner] == 0) {
                state[inner] = 1;
                path.push_back({inner, 0});
            }
        }
    }
}

// ---- loading ----

namespace {

std::size_t lineOfOffset(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The line of an offset in a file, read again: loading parses the file's bytes in
// place, so only the file itself still has them as they were.
std::size_t lineInFile(const std::string& path, std::size_t offset)
{
    std::ifstream in(path, std::ios::binary);
    std::size_t line = 1;
    char buf[1 << 16];
    while (offset > 0 && in) {
        in.read(buf, static_cast<std::streamsize>(std::min(offset, sizeof buf)));
        const auto n = static_cast<std::size_t>(in.gcount());
        line += static_cast<std::size_t>(std::count(buf, buf + n, '\n'));
        offset -= std::min(offset, n);
        if (n == 0)
            break;
    }
    return line;
}

// Control characters from a file are shown as escapes, never sent to the terminal:
// C0 and DEL as \x1b, C1 (U+0080 to U+009F, which some terminals obey) as \u009b.
std::string printable(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else if (u == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
            const auto c1 = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[c1 >> 4];
            out += hex[c1 & 0xF];
        } else {
            out += text[i];
        }
    }
    return out;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What follows a parallel read of the entities array: the rest of the top level,
// parsed on its own behind a stand-in opening written over the array's last bytes
// (read by then), `{"":0` ending at its ']'. The builder skips the stand-in's events.
bool parseAfterEntities(char* text, std::size_t arrayEnd, bool checkSurrogates, DrawingBuilder& builder,
                        std::size_t& errorOffset, std::string& message)
{
    static constexpr char kStandIn[] = "{\"\":0";
    constexpr std::size_t kLength = sizeof kStandIn - 1;
    const std::size_t start = arrayEnd + 1 - kLength;
    std::memcpy(text + start, kStandIn, kLength);
    builder.resumeAfterEntities(3);
    JsonReader reader;
    std::size_t end = 0;
    return parseJsonAt<false>(text, start, 0, checkSurrogates, builder, reader, end, errorOffset, message);
}

// Parses `bytes` (the file's text and its zero padding) into a new database. `line`
// finds the line of an offset in the text as it was; `reload` puts the file's text in
// `bytes` again, for a second read on one thread.
template <class LineOf, class Reload>
bool loadBytes(DrawingBytes& bytes, std::size_t length, const std::string& sourceName, LineOf line, Reload reload,
               std::unique_ptr<Database>& out, std::string& error, std::vector<std::string>* notes)
{
    // A byte-order mark is allowed at the start, as editors on some systems write one.
    std::size_t skip = 0;
    if (std::string_view(bytes.data(), length).substr(0, kByteOrderMark.size()) == kByteOrderMark)
        skip = kByteOrderMark.size();
    // A large drawing's model space is read on several threads, when there are several.
    bool parallel = length - skip >= parallelLoading().smallestFile && loadingThreads() > 1;
    for (;;) {
        const TextChecks checks = checkText(bytes.data() + skip, length - skip, parallel ? loadingThreads() : 1);
        if (checks.zeroByte) {
            const auto at = static_cast<std::size_t>(
                static_cast<const char*>(std::memchr(bytes.data(), '\0', length)) - bytes.data());
            error = printable(sourceName + ":" + std::to_string(line(at)) +
                              ": not valid JSON: a zero byte (the file is not text)");
            return false;
        }
        try {
            auto db = std::make_unique<Database>();
            if (const auto slash = sourceName.find_last_of("/\\"); slash != std::string::npos)
                db->folder = sourceName.substr(0, slash);
            else if (sourceName != "<string>")
                db->folder = ".";
            // About one object for every 300 bytes of a drawing (bench/): its tables are
            // sized once instead of growing step by step.
            constexpr std::size_t kBytesPerObject = 300;
            db->reserveObjects(length / kBytesPerObject);
            DrawingBuilder builder(*db);
            char* const text = bytes.data() + skip;
            const bool checkSurrogates = checks.surrogateEscape;
            if (parallel)
                builder.haltAtEntities();
            std::size_t errorOffset = 0, end = 0;
            std::string message;
            JsonReader reader;
            bool parsed = parseJsonAt<false>(text, 0, 0, checkSurrogates, builder, reader, end, errorOffset, message);
            if (builder.stoppedAt()) {
                std::size_t arrayEnd = 0;
                const RunsRead runs = readEntityRuns(builder, text, length - skip, builder.stoppedAt(), checkSurrogates, arrayEnd);
                parsed = runs == RunsRead::Done &&
                         parseAfterEntities(text, arrayEnd, checkSurrogates, builder, errorOffset, message);
                if (!parsed && !interruptRequested()) {
                    // Whatever is wrong, the read on one thread finds it first in the file.
                    db.reset();
                    if (!reload(bytes, error)) {
                        error = printable(error);
                        return false;
                    }
                    parallel = false;
                    continue;
                }
            }
            if (takeInterrupt()) {  // Ctrl-C while the file was read: it is not opened half-way
                error = printable(sourceName + ": " + kInterruptedReason + "; nothing was opened");
                return false;
            }
            if (!parsed) {
                error = printable(sourceName + ":" + std::to_string(line(errorOffset + skip)) + ": " + message);
                return false;
            }
            if (notes)
                for (const std::string& n : builder.notes())
                    notes->push_back(printable(sourceName + ": " + n));
            out = std::move(db);
            return true;
        } catch (const std::bad_alloc&) {
            error = printable(sourceName + ": out of memory while loading the drawing");
            return false;
        } catch (const std::exception& e) {
            // Nothing else is thrown by design; should it be, the session still goes on.
            error = printable(sourceName + ": cannot be loaded (" + e.what() + ")");
            return false;
        }
    }
}

}  // namespace

bool loadDrawingString(std::string_view json, std::unique_ptr<Database>& out, std::string& error,
                       const std::string& sourceName, std::vector<std::string>* notes)
{
    DrawingBytes bytes;
    if (!bytes.allocate(json.size())) {
        error = sourceName + ": out of memory while loading the drawing";
        return false;
    }
    std::memcpy(bytes.data(), json.data(), json.size());
    auto reload = [&](DrawingBytes& again, std::string&) {
        std::memcpy(again.data(), json.data(), json.size());
        return true;
    };
    return loadBytes(bytes, json.size(), sourceName, [&](std::size_t at) { return lineOfOffset(json, at); }, reload,
                     out, error, notes);
}

bool loadDrawingFile(const std::string& path, std::unique_ptr<Database>& out, std::string& error,
                     std::vector<std::string>* notes)
{
    DrawingBytes bytes;
    if (!readDrawingBytes(path, bytes, error)) {
        error = printable(error);
        return false;
    }
    const std::size_t length = bytes.length();
    // The file as it is now: one changed meanwhile is read as it stands, whole.
    auto reload = [&](DrawingBytes& again, std::string& why) {
        if (!readDrawingBytes(path, again, why))
            return false;
        if (again.length() != length) {
            why = path + ": changed while it was read; open it again";
            return false;
        }
        return true;
    };
    return loadBytes(bytes, length, path, [&](std::size_t at) { return lineInFile(path, at); }, reload, out, error,
                     notes);
}

}  // namespace qvsim
