// The drawing reader's tables: layers, styles and blocks (names told apart without
// regard to case, entries that differ only in case merged into the first), the names
// entities use, and the check that no block holds itself.

#include <cwctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "hostsim/base/console.h"
#include "hostsim/db/value_checks.h"
#include "hostsim/files/drawing_builder.h"
#include "hostsim/files/drawing_fields.h"
#include "hostsim/files/member_order.h"

namespace qvsim {

namespace {

// The members of a table entry: its fields by id (duplicates refused), the unknown
// ones kept, and how the file ordered them when that is not the host's order.
struct EntryMembers {
    // Points into the member list given to sortMembers, null for a field the entry lacks; valid
    // only while that list is neither changed nor freed.
    const JsonToken* field[kTableFieldCount] = {};
    ExtraFields extra;
    // Two bytes a member, in file order: the field id (kExtraMember for an unknown one), then the
    // integer flags of its value. Empty stands for the host's order with no flags set.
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
        // These four hold no numbers, so their flag byte is 0. For the other fields the flags tell
        // the writer which numbers to spell as integers; in a point, bits 0, 1 and 2 go with x, y
        // and z.
        e.order += static_cast<char>(id == kTableLocked || id == kTableName || id == kTableFont || id == kTableEntities
                                         ? 0
                                         : integerFlags(m.value));
    }
    std::string host;
    for (int id : hostOrder)
        host += static_cast<char>(id), host += '\0';
    // Unknown members at the end need no order of their own, because the writer puts leftover ones
    // after the host's fields anyway. A layer with name, locked and one unknown member gives six
    // bytes; the last two are left out, the other four equal the host's, and the order is dropped.
    std::size_t end = e.order.size();
    while (end >= 2 && static_cast<std::uint8_t>(e.order[end - 2]) == kExtraMember)
        end -= 2;
    // The match must be exact. A layer with a name alone has two bytes against the host's four and
    // keeps its order, as does a style whose widthFactor has a flag set.
    if (e.order.compare(0, end, host) == 0)
        e.order.clear();
    return e;
}

// Null when the entry has nothing beyond its known fields in the host's order, which the writer
// takes as plain host order. Moves the unknown members out of e, so it is called once, as the last
// use of e.extra.
ExtraFieldsPtr keptFields(EntryMembers& e)
{
    if (e.extra.members.empty() && e.order.empty())
        return nullptr;
    if (!e.order.empty())
        e.extra.order = internMemberOrder(e.order);
    return std::make_shared<const ExtraFields>(std::move(e.extra));
}

// The entry's name, which every table entry must have and which must not be empty.
std::wstring entryName(const EntryMembers& e, std::size_t entryOffset, ValueReader& values)
{
    // A missing name has no value to point at, so the fault is placed at the entry itself; an
    // empty one is placed at its value.
    if (!e.field[kTableName])
        values.fail(entryOffset, "\"name\" is missing");
    std::wstring name = values.text(*e.field[kTableName], "name");
    if (name.empty())
        values.fail(e.field[kTableName]->offset, "\"name\" must not be empty");
    return name;
}

}  // namespace

std::wstring DrawingBuilder::folded(std::wstring_view name) const
{
    // The same folding as the tables' own comparison (sameName).
    std::wstring f(name);
    // Character by character, so the length never changes. The result depends on the C locale in
    // force, so keys stored and keys looked up must be folded under the same one.
    for (wchar_t& c : f)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return f;
}

// The table's entry that matches m_standardStyle without regard to case, in that entry's spelling;
// m_standardStyle itself when no such entry has been read. The answer can therefore change while
// styles are still being read, and resolveForwardNames asks again at the end.
NameRef DrawingBuilder::defaultStyle() const
{
    const Table& styles = entriesOf(m_styles);
    if (styles.byFolded.empty())
        return m_standardStyle;
    const auto it = styles.byFolded.find(folded(*m_standardStyle));
    return it == styles.byFolded.end() ? m_standardStyle : m_db.styles()[it->second].name;
}

// With a head builder, names are looked up in its tables instead of this one's. The table is told
// by its address, so own must be one of this builder's three members: a copy would be taken for
// the blocks.
const DrawingBuilder::Table& DrawingBuilder::entriesOf(const Table& own) const
{
    if (!m_head)
        return own;
    return &own == &m_layers ? m_head->m_layers : &own == &m_styles ? m_head->m_styles : m_head->m_blocks;
}

// An existing key is left as it is, so the first entry keeps the name; the read methods look for a
// duplicate before they come here.
void DrawingBuilder::addName(Table& table, NameRef name, std::size_t index)
{
    table.byFolded.emplace(folded(*name), index);
}

// The same spelling twice is an error, while a difference in case is noted and accepted: "walls"
// after "Walls" adds the line layer "walls" into "Walls".
void DrawingBuilder::mergeInto(const char* what, const std::wstring& name, NameRef into, const JsonToken& nameField)
{
    if (*into == name)
        m_values.fail(nameField.offset, "\"name\": " + std::string(what) + " \"" + toUtf8(name) + "\" is listed twice");
    m_merges.push_back(std::string(what) + " \"" + toUtf8(name) + "\" into \"" + toUtf8(*into) + "\"");
}

void DrawingBuilder::readLayer(Frame& f)
{
    m_values.clear();
    m_values.context = "layer " + std::to_string(f.position + 1) + ": ";
    EntryMembers e = sortMembers(f.members, false, false, m_values, {kTableName, kTableLocked});
    const std::wstring name = entryName(e, f.offset, m_values);
    Layer layer;
    layer.name = internName(name);
    if (e.field[kTableLocked])
        layer.locked = m_values.boolean(*e.field[kTableLocked], "locked");
    // Looked up after the fields are read, so a bad value is reported in a duplicate too. The
    // first entry's lock state stands; the duplicate's is not carried over.
    if (auto it = m_layers.byFolded.find(folded(name)); it != m_layers.byFolded.end()) {
        mergeInto("layer", name, m_db.layers()[it->second].name, *e.field[kTableName]);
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
    const std::wstring name = entryName(e, f.offset, m_values);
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
        mergeInto("style", name, m_db.styles()[it->second].name, *e.field[kTableName]);
        return;
    }
    style.extra = keptFields(e);
    m_db.styles().push_back(std::move(style));
    // The style has been moved into the table by now, so its name and index are taken from the
    // stored entry.
    addName(m_styles, m_db.styles().back().name, m_db.styles().size() - 1);
}

void DrawingBuilder::readBlock(Frame& f)
{
    m_values.clear();
    m_values.context = "block " + std::to_string(f.position + 1) + ": ";
    EntryMembers e = sortMembers(f.members, false, true, m_values, {kTableName, kTableBase, kTableEntities});
    const std::wstring name = entryName(e, f.offset, m_values);
    auto& blocks = m_db.blocks();
    // The definition already exists, with its entities in it, before its name is known here;
    // f.block is its index.
    const auto index = static_cast<std::size_t>(f.block);
    BlockDefinition& def = blocks[index];
    def.name = internName(name);
    if (e.field[kTableBase])
        def.base = m_values.point(*e.field[kTableBase], "base");
    if (e.field[kTableEntities] && e.field[kTableEntities]->type != JsonToken::Listed)
        m_values.fail(e.field[kTableEntities]->offset, "\"entities\" must be an array");
    if (auto it = m_blocks.byFolded.find(folded(name)); it != m_blocks.byFolded.end()) {
        BlockDefinition& first = blocks[it->second];
        mergeInto("block", name, first.name, *e.field[kTableName]);
        // Its entities join the first definition: nothing of the file is dropped.
        for (std::uint32_t i : def.entities) {
            // The owner must follow the entity: when block 3 merges into block 1, its entities get
            // owner 1 and go after those block 1 already lists, in their own order.
            m_db.object(i)->ownerIndex = static_cast<std::uint32_t>(it->second);
            first.entities.push_back(i);
        }
        // Taking out any but the last definition would shift the indexes kept in byFolded and
        // ownerIndex. m_blockOffsets runs parallel to the blocks and must shrink with them.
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
    // Neighbouring entities often share a layer or style; a repeated spelling then costs one
    // comparison, with no hashing or conversion.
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
    // A name that differs in case takes the entry's own spelling: "walls" yields the reference to
    // "Walls". The index may come from the head's table but is used on m_db, so both must number
    // the same entries.
    if (auto it = entries.byFolded.find(key); it != entries.byFolded.end()) {
        if (&table == &m_layers)
            ref = m_db.layers()[it->second].name;
        else if (&table == &m_styles)
            ref = m_db.styles()[it->second].name;
        else
            ref = m_db.blocks()[it->second].name;
    } else {
        // Not read yet (the table may come later in the file): settled at the end. Each
        // spelling is kept: two that differ only in case are two names to settle.
        ref = internName(name);
        // The message is built now because the context prefix belongs to the entity being read and
        // will be replaced by the next one.
        table.forward.emplace(name, Table::Forward{v.offset,
                                                  m_values.prefix() + ValueReader::quoted(field) + ": \"" +
                                                      std::string(spelling) + "\" is not in " + tableName,
                                                  ref});
    }
    // Provisional references are remembered as well, so later uses of this spelling still get them
    // after the entry has been read. That is why resolveForwardNames has to go over the records.
    table.bySpelling.emplace(std::string(spelling), ref);
    return ref;
}

// Must run once the tables are complete: a name still without an entry then ends the read with the
// fault saved at its first use.
void DrawingBuilder::resolveForwardNames()
{
    std::unordered_map<NameRef, NameRef> renamed;
    auto settle = [&](Table& table, auto entryName) {
        for (const auto& [spelling, use] : table.forward) {
            auto it = table.byFolded.find(folded(spelling));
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
    // Usual when names were spelled as their entries are; the pass over all records is then
    // spared.
    if (renamed.empty())
        return;
    // Records name their entries by the entry's own spelling.
    auto fix = [&](NameRef& ref) {
        if (auto it = renamed.find(ref); it != renamed.end())
            ref = it->second;
    };
    // Slot 0 is passed over, and slots without an object are skipped.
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
    // Each block is tried as a root, since a loop may lie among blocks that no other block refers
    // to.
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
            // The position moves on before anything is pushed: the push may reallocate path and
            // leave v dangling, and this block must resume at its next entity.
            const QvDbImpObject* e = m_db.object(entities[v.next++]);
            if (!e || e->kind != EntityKind::BlockReference || !asInsertRecord(*e).block)
                continue;
            auto it = m_blocks.byFolded.find(folded(*asInsertRecord(*e).block));
            if (it == m_blocks.byFolded.end())
                continue;
            const std::size_t inner = it->second;
            // Still on the path means the loop is closed. If A holds B and B holds A, the walk
            // from A marks both 1, and B's reference finds A at 1; the fault names B. A block that
            // holds itself is caught the same way.
            if (state[inner] == 1)
                throw JsonFault{m_blockOffsets[v.block], "block \"" + toUtf8(*blocks[v.block].name) +
                                                             "\": holds a reference to block \"" +
                                                             toUtf8(*asInsertRecord(*e).block) +
                                                             "\", which holds this block again"};
            // A block in state 2 has been walked without finding a loop, so one used in many
            // places is gone through once.
            if (state[inner] == 0) {
                state[inner] = 1;
                path.push_back({inner, 0});
            }
        }
    }
}

}  // namespace qvsim
