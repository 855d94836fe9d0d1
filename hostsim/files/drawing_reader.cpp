// Loading drawing files: the file's events build the database as they arrive; the
// events, the top level, system variables, the UCS and the annotation scale here, the
// tables in drawing_tables.cpp, entities in entity_reader.cpp, the file itself in
// drawing_load.cpp.
#include <cmath>

#include "hostsim/base/console.h"
#include "hostsim/db/text_layout.h"
#include "hostsim/files/drawing_builder.h"
#include "hostsim/files/drawing_fields.h"
#include "hostsim/files/json_numbers.h"
#include "hostsim/files/member_order.h"
#include "hostsim/progress/interrupt.h"

namespace qvsim {

// ---- events ----

DrawingBuilder::Frame& DrawingBuilder::push(Purpose p, std::size_t offset)
{
    // m_size is the depth in use, while m_frames keeps frames that were popped. A reused frame
    // still holds the last entry's data, so each field is reset below; clearing the lists instead
    // of replacing them lets their memory serve the next entry.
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

// Gives the place where a scalar can be written directly into the current object's members, saving
// a move. Null means the value needs a decision instead: no object is open yet, the top level is
// current, or a list is, where a scalar is an error. The pointer holds until the next member is
// added.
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

// Fills the member's slot when there is one; otherwise the token is built aside and handed to
// value(), which passes it to the top level or refuses it.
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
    // False asks the parser to stop. That happens when topStart() has set m_halt at the entities
    // array, which loadBytes then hands to readEntityRuns().
    return !m_halt;
}

bool DrawingBuilder::EndObject()
{
    if (!m_capturing)
        return end(), true;
    // Closes one level of the captured value; the capture goes on until its outermost bracket is
    // closed.
    m_capture.end();
    if (m_capture.done())
        finishCapture();
    return true;
}

// One handler serves both brackets, because the open frame or the capture already knows what is
// being closed.
bool DrawingBuilder::EndArray() { return EndObject(); }

void DrawingBuilder::addMember(Frame& f, JsonToken&& v)
{
    f.members.push_back(JsonMember{f.key, std::move(v)});
}

// The capture began without a frame of its own, so the top frame is still the one that holds the
// member, with its key unchanged.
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

// Takes values that have no slot. The list purposes throw, each with its own message, and start()
// relies on this to refuse an array inside a list.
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
            // An empty token is enough here: value() throws for a list before it looks at what the
            // token holds, so control does not come back.
            JsonToken none;
            value(std::move(none));  // fails with what the list holds
        }
        // What the entry needs from its list is copied before push(), which may add to m_frames
        // and leave `f` referring to a frame that has moved. Positions count from 0 in the order
        // of the file.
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
            // The block is known by its index, since later definitions may move the earlier ones.
            // m_blockOffsets grows in the same step, so both lists share that index.
            entry.block = static_cast<int>(m_db.blocks().size() - 1);
            m_blockOffsets.push_back(here());
        }
        return;
    }
    // A member whose value is an array or object: the lists the reader walks into,
    // everything else captured whole.
    if (!object && f.purpose == Purpose::Block && f.key == "entities") {
        // The list's entries do not pass through the block's members, so without this token the
        // member order would have a gap where "entities" stood.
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
        // Members come in any order, so "type" may not have been read yet. After "type": "LINE"
        // the array is captured like any other member; with "attributes" before "type" it is
        // walked as a list, and its entries wait in the frame until the entity ends.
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
    // From here each event goes to m_capture and no frame is pushed, until EndObject() finds the
    // capture complete.
    m_capturing = true;
    if (object)
        m_capture.beginObject(here());
    else
        m_capture.beginArray(here());
}

// Runs when an object or array with a frame closes, so a reader sees all of its members at once,
// whatever their order was.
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
    // Set at the closing bracket, so it stays false while styles are still arriving.
    case Purpose::Styles: m_stylesRead = true; break;
    default: break;
    }
    // The frame is popped last because the readers above still use it through `f`.
    --m_size;
}

// ---- the top level ----

void DrawingBuilder::topValue(Frame& f, JsonToken&& v)
{
    // Scalars, captured unknown members and values of the wrong type arrive here; sections of the
    // right type are opened by topStart() instead. A known member other than "format" and
    // "version" that gets this far therefore has the wrong type, and the last two branches just
    // choose the message.
    const int part = topField(f.key);
    m_values.clear();
    if (part < 0) {
        // Unknown members of the top level are kept as they are.
        if (!m_db.extra)
            m_db.extra = std::make_shared<ExtraFields>();
        const_cast<ExtraFields&>(*m_db.extra).members.emplace_back(std::string(f.key), v.json());
        // m_topOrder holds two characters per member, its number and a zero. The number of an
        // unknown member is kExtraMember, which marks its place; its name and text are in `extra`,
        // in the same order.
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
        // The number is examined only after it was read, so the order of these tests matters. The
        // string "1" is refused, as is 2.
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
    // Sends everything that is not a section of the right type away: "layers": {} fails because an
    // object came where none is wanted, "ucs": [] because one is wanted and an array came.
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
        // Raw is neither String nor Number, so "format" and "version" fail their type tests in
        // topValue() too.
        wrong.type = JsonToken::Raw;  // fails with what the member must be
        wrong.offset = here();
        topValue(f, std::move(wrong));
        return;
    }
    // Checked here as well as in topValue(), because a section of the right type never goes
    // through that method.
    if (m_topSeen[part])
        throw JsonFault{here(), ValueReader::quoted(kTopNames[part]) + " appears twice"};
    m_topSeen[part] = true;
    m_topOrder += static_cast<char>(part);
    m_topOrder += '\0';
    // Indexed by TopField, so the order must follow that enum. The first two places are fillers:
    // "format" and "version" have been turned away above.
    static constexpr Purpose kPurposes[kTopCount] = {Purpose::Top,    Purpose::Top,      Purpose::Sysvars,
                                                     Purpose::Ucs,    Purpose::AnnotationScale, Purpose::Layers,
                                                     Purpose::Styles, Purpose::Blocks,   Purpose::Entities};
    push(kPurposes[part], here());
    if (part == kTopEntities && m_haltAtEntities) {
        // Cleared so that the halt is asked for once. The offset kept is that of the array's
        // bracket, which cannot be 0 because the drawing's brace and the key come before it;
        // loadBytes can thus read 0 as not stopped.
        m_haltAtEntities = false;
        m_halt = true;
        m_stoppedAt = here();
    }
}

// Does what must wait for the whole file, since sections come in any order. Just "format" and
// "version" are required; the other sections may be absent.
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
    // The order counts: "0" and "Standard" must be in the tables before names used ahead of their
    // definition are settled, and text layout is given the database, so it comes after the names
    // and the block check.
    resolveForwardNames();
    checkBlockCycles();
    for (std::uint32_t index : m_unsettled)
        settleTextLayout(asTextRecord(*m_db.object(index)), &m_db);
    // The host writes the top level in its own order; a file that had another keeps it.
    static const std::string kHostOrder = [] {
        // Written in the same two-character form as m_topOrder, so the nine members give 18
        // characters and the two can be compared directly.
        std::string s;
        for (int p = 0; p < kTopCount; ++p)
            s += static_cast<char>(p), s += '\0';
        return s;
    }();
    std::string fields;  // the order without the unknown members at the end
    // Unknown members at the end do not count as another order. All nine in host order and one
    // unknown last make 20 characters, cut to 18, which match, so nothing is stored. An unknown
    // member in the middle, or a missing section, makes a difference, and then the full order is
    // kept.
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
        // Keeps the note to one readable line: 12 merges give ten names and "and 2 more".
        constexpr std::size_t kListed = 10;
        for (std::size_t i = 0; i < m_merges.size() && i < kListed; ++i)
            note += (i ? ", " : "") + m_merges[i];
        if (m_merges.size() > kListed)
            note += " and " + std::to_string(m_merges.size() - kListed) + " more";
        m_notes.push_back(note + ".");
    }
}

// A number written as an integer is stored as one and other finite numbers as doubles, so the
// distinction survives a save. A name given twice keeps its later value. Variables set before a
// failure do no harm, because loadBytes hands the database over only after a complete read.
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

// Collects the axes in a local Ucs and sets it once they have been checked together. Members the
// file omits keep the defaults of Ucs, and other names are passed over.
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
    // Tested after the loop because the axes come in either order. The cross product of parallel
    // directions has no length. If the file gives no "yaxis", the default one is tested and the
    // error points at the start of the object.
    if (ucs.xAxis.crossProduct(ucs.yAxis).isZeroLength(QvGeTol{1e-10, 1e-10}))
        m_values.fail(last ? last->offset : f.offset, "\"yaxis\" must not be parallel to \"xaxis\"");
    m_db.setUcs(ucs);
}

// Writes straight into the database's scale, so a member the file omits keeps the value already
// there, and other names are passed over.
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

}  // namespace qvsim
