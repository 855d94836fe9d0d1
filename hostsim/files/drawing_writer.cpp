// Saving drawing files: every table and entity with its fields, in the order the file
// had them (or the host's own), the unknown members where they were; written straight
// into one buffer and saved atomically. Long entity lists are written in chunks by
// worker threads while the file is written.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <thread>

#include "hostsim/base/usable_cores.h"
#include "hostsim/base/utf8.h"
#include "hostsim/db/database.h"
#include "hostsim/files/atomic_write.h"
#include "hostsim/files/drawing_bytes.h"
#include "hostsim/files/drawing_fields.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/files/drawing_save.h"
#include "hostsim/files/json_out.h"
#include "hostsim/files/member_order.h"
#include "hostsim/files/ordered_chunks.h"
#include "hostsim/progress/interrupt.h"

namespace qvsim {

namespace {

// What a file held of the object: its unknown members and their order.
const MemberOrder* orderOf(const ExtraFieldsPtr& extra) { return extra ? extra->order : nullptr; }

// The field names with their lengths, known when compiled: keys are copied, not measured.
template <std::size_t N>
constexpr std::array<std::string_view, N> keysOf(const char* const (&names)[N])
{
    std::array<std::string_view, N> keys{};
    for (std::size_t i = 0; i < N; ++i)
        keys[i] = names[i];
    return keys;
}
constexpr auto kTopKeys = keysOf(kTopNames);
constexpr auto kEntityKeys = keysOf(kFieldNames);
constexpr auto kTableKeys = keysOf(kTableFieldNames);

// The threads and chunks a save uses, the defaults filled in.
struct ChunkPlan {
    unsigned threads;
    std::size_t perChunk;

    explicit ChunkPlan(const SaveThreads& t)
        : threads(t.threads ? t.threads : std::clamp(usableCores(), 1u, SaveThreads::kMostThreads)),
          perChunk(t.entitiesPerChunk ? t.entitiesPerChunk : SaveThreads::kEntitiesPerChunk)
    {
    }
    bool parallel(std::size_t entities) const { return threads > 1 && entities >= 2 * perChunk; }
};

class DrawingWriter {
public:
    // About what an entity takes: a large drawing is not copied over and over as the
    // buffer grows.
    DrawingWriter(const Database& db, const ChunkPlan& plan)
        : m_db(db), m_out(4096 + 384 * db.objectSlots()), m_plan(plan)
    {
        preferHugePages(m_out.data(), m_out.capacity());
    }
    // Into a buffer of `pieceSize` bytes, each full one handed to `sink`.
    DrawingWriter(const Database& db, const ChunkPlan& plan, std::size_t pieceSize, const PieceWriter& sink)
        : m_db(db), m_out(pieceSize, sink), m_plan(plan)
    {
    }
    // A chunk's writer: a buffer that grows to one chunk's text and is reused for the next.
    DrawingWriter(const Database& db, std::size_t expectedSize) : m_db(db), m_out(expectedSize), m_chunkWriter(true)
    {
    }

    // The whole file into the buffer (or through it to the sink); text() then views
    // what the buffer holds, flush() hands that to the sink.
    bool write(std::string& error);
    std::string_view text() const { return m_out.text(); }
    bool flush() { return m_out.flush(); }

private:
    void number(double v, std::uint8_t integers = 0)
    {
        if (!m_out.number(v, integers & 1) && m_fault.empty())
            m_fault = "a value is not a finite number" + where();
    }
    void point(double x, double y, double z, std::uint8_t integers)
    {
        m_out.startArray();
        number(x, integers & 1);
        number(y, (integers >> 1) & 1);
        number(z, (integers >> 2) & 1);
        m_out.endArray();
    }
    void point(const QvGePoint3d& p, std::uint8_t integers = 0) { point(p.x, p.y, p.z, integers); }
    void point(const QvGeVector3d& v, std::uint8_t integers = 0) { point(v.x, v.y, v.z, integers); }
    void name(NameRef n, const wchar_t* otherwise) { m_out.string(n ? std::wstring_view(*n) : otherwise); }
    void handle(std::uint64_t h);
    std::string where() const;

    // Members in the file's order when there is one: each field through `field`, the
    // unknown members where they stood; then the host's fields the file lacked.
    template <class Field>
    void members(const ExtraFieldsPtr& extra, const std::uint8_t* host, std::size_t hostCount,
                 const std::string_view* names, Field field);

    void writeTop();
    void writeSysvars();
    void writeUcs();
    void writeAnnotationScale();
    void writeLayers();
    void writeStyles();
    void writeBlocks();
    void writeEntityList(const std::vector<std::uint32_t>& indices);
    // The entities [begin, end) of a list: what writeEntityList writes between its
    // brackets, each entity after a separator. False when stopped by an interrupt.
    bool writeEntities(const std::vector<std::uint32_t>& indices, std::size_t begin, std::size_t end);
    void writeEntityListInChunks(const std::vector<std::uint32_t>& indices);
    void writeEntity(const QvDbImpObject& r);
    void writeField(const QvDbImpObject& r, int f, std::uint8_t integers);

    const Database& m_db;
    JsonOut m_out;
    ChunkPlan m_plan{SaveThreads{1, 0}};
    bool m_chunkWriter = false;  // writes one chunk of a list: never cuts a list itself
    std::string m_fault;
    const QvDbImpObject* m_entity = nullptr;
    // A chunk's writers, one per slot, kept from one list to the next.
    std::vector<std::unique_ptr<DrawingWriter>> m_chunks;
};

void DrawingWriter::handle(std::uint64_t h)
{
    // As handleText spells it, without a string on the way: upper-case hex digits.
    char digits[16];
    char* p = digits + sizeof digits;
    do {
        *--p = "0123456789ABCDEF"[h & 0xF];
        h >>= 4;
    } while (h);
    m_out.ascii(std::string_view(p, static_cast<std::size_t>(digits + sizeof digits - p)));
}

std::string DrawingWriter::where() const
{
    if (!m_entity)
        return "";
    std::string h;
    for (wchar_t c : handleText(m_entity->handle))
        h += static_cast<char>(c);
    return " (entity " + h + ")";
}

template <class Field>
void DrawingWriter::members(const ExtraFieldsPtr& extra, const std::uint8_t* host, std::size_t hostCount,
                            const std::string_view* names, Field field)
{
    bool written[kFieldCount] = {};
    std::size_t nextExtra = 0;
    auto unknown = [&](std::size_t i) {
        const auto& [k, raw] = extra->members[i];
        m_out.key(k);
        m_out.raw(raw);
    };
    if (const MemberOrder* order = orderOf(extra)) {
        for (std::size_t i = 0; i < order->members(); ++i) {
            const std::uint8_t f = order->field(i);
            if (f == kExtraMember) {
                if (nextExtra < extra->members.size())
                    unknown(nextExtra++);
                continue;
            }
            if (written[f])
                continue;
            written[f] = true;
            m_out.plainKey(names[f]);
            field(f, order->integers(i));
        }
    }
    for (std::size_t i = 0; i < hostCount; ++i) {
        if (written[host[i]])
            continue;
        m_out.plainKey(names[host[i]]);
        field(host[i], 0);
    }
    if (extra)
        while (nextExtra < extra->members.size())
            unknown(nextExtra++);
}

bool DrawingWriter::write(std::string& error)
{
    writeTop();
    if (!m_fault.empty()) {
        error = "the drawing cannot be saved: " + m_fault;
        return false;
    }
    if (takeInterrupt()) {  // the text is cut short: the old file stays as it is
        error = kInterruptedReason;
        return false;
    }
    m_out.newline();
    return true;
}

void DrawingWriter::writeTop()
{
    static constexpr std::uint8_t kHost[] = {kTopFormat, kTopVersion, kTopSysvars, kTopUcs,     kTopAnnotationScale,
                                             kTopLayers, kTopStyles,  kTopBlocks,  kTopEntities};
    m_out.startObject();
    members(m_db.extra, kHost, kTopCount, kTopKeys.data(), [&](int f, std::uint8_t) {
        switch (f) {
        case kTopFormat: m_out.ascii("qvhx-drawing"); break;
        case kTopVersion: m_out.integer(1); break;
        case kTopSysvars: writeSysvars(); break;
        case kTopUcs: writeUcs(); break;
        case kTopAnnotationScale: writeAnnotationScale(); break;
        case kTopLayers: writeLayers(); break;
        case kTopStyles: writeStyles(); break;
        case kTopBlocks: writeBlocks(); break;
        case kTopEntities: writeEntityList(m_db.modelSpace()); break;
        }
    });
    m_out.endObject();
}

void DrawingWriter::writeSysvars()
{
    m_out.startObject();
    for (const auto& [name, value] : m_db.sysvars) {
        m_out.key(toUtf8(name));
        if (const double* d = std::get_if<double>(&value))
            number(*d);
        else if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
            m_out.integer(*i);
        else
            m_out.string(std::get<std::wstring>(value));
    }
    m_out.endObject();
}

void DrawingWriter::writeUcs()
{
    m_out.startObject();
    m_out.plainKey("origin");
    point(m_db.ucs().origin);
    m_out.plainKey("xaxis");
    point(m_db.ucs().xAxis);
    m_out.plainKey("yaxis");
    point(m_db.ucs().yAxis);
    m_out.endObject();
}

void DrawingWriter::writeAnnotationScale()
{
    m_out.startObject();
    m_out.plainKey("name");
    m_out.string(m_db.annotationScale().name);
    m_out.plainKey("paper");
    number(m_db.annotationScale().paper);
    m_out.plainKey("drawing");
    number(m_db.annotationScale().drawing);
    m_out.endObject();
}

void DrawingWriter::writeLayers()
{
    static constexpr std::uint8_t kHost[] = {kTableName, kTableLocked};
    m_out.startArray();
    for (const Layer& l : m_db.layers()) {
        m_out.startObject();
        members(l.extra, kHost, 2, kTableKeys.data(), [&](int f, std::uint8_t) {
            if (f == kTableName)
                name(l.name, L"");
            else
                m_out.boolean(l.locked);
        });
        m_out.endObject();
    }
    m_out.endArray();
}

void DrawingWriter::writeStyles()
{
    static constexpr std::uint8_t kHost[] = {kTableName, kTableFont, kTableWidthFactor, kTableOblique};
    m_out.startArray();
    for (const TextStyle& s : m_db.styles()) {
        m_out.startObject();
        members(s.extra, kHost, 4, kTableKeys.data(), [&](int f, std::uint8_t integers) {
            switch (f) {
            case kTableName: name(s.name, L""); break;
            case kTableFont: m_out.utf8(s.font); break;
            case kTableWidthFactor: number(s.widthFactor, integers); break;
            case kTableOblique: number(s.oblique, integers); break;
            default: m_out.raw("null"); break;
            }
        });
        m_out.endObject();
    }
    m_out.endArray();
}

void DrawingWriter::writeBlocks()
{
    static constexpr std::uint8_t kHost[] = {kTableName, kTableBase, kTableEntities};
    m_out.startArray();
    for (const BlockDefinition& b : m_db.blocks()) {
        m_out.startObject();
        members(b.extra, kHost, 3, kTableKeys.data(), [&](int f, std::uint8_t integers) {
            switch (f) {
            case kTableName: name(b.name, L""); break;
            case kTableBase: point(b.base, integers); break;
            case kTableEntities: writeEntityList(b.entities); break;
            default: m_out.raw("null"); break;
            }
        });
        m_out.endObject();
    }
    m_out.endArray();
}

void DrawingWriter::writeEntityList(const std::vector<std::uint32_t>& indices)
{
    m_out.startArray();
    if (!m_chunkWriter && m_plan.parallel(indices.size()))
        writeEntityListInChunks(indices);
    else
        writeEntities(indices, 0, indices.size());
    m_out.endArray();
}

bool DrawingWriter::writeEntities(const std::vector<std::uint32_t>& indices, std::size_t begin, std::size_t end)
{
    for (std::size_t i = begin; i < end; ++i) {
        if (((i - begin + 1) & 0xFF) == 0 && interruptRequested())
            return false;  // see write: nothing is saved
        if (const QvDbImpObject* r = m_db.object(indices[i]); r && !r->erased)
            writeEntity(*r);
    }
    return true;
}

// Workers write the chunks; this thread hands each finished one on in order, while
// later ones are still being written. Serializing only reads the database: the
// records, their names and unknown members, with nothing computed into them on the way.
void DrawingWriter::writeEntityListInChunks(const std::vector<std::uint32_t>& indices)
{
    const std::size_t perChunk = m_plan.perChunk;
    const std::size_t chunks = (indices.size() + perChunk - 1) / perChunk;
    const std::size_t slots = std::min<std::size_t>(2 * m_plan.threads, chunks);
    // About what a chunk takes, so that most never grow.
    while (m_chunks.size() < slots)
        m_chunks.push_back(std::make_unique<DrawingWriter>(m_db, 4096 + 512 * perChunk));
    const std::size_t depth = m_out.depth();
    bool any = false;  // a value written: the next chunk keeps its leading separator
    runOrderedChunks(
        chunks, m_plan.threads, slots,
        [&](std::size_t c, std::size_t slot) {
            DrawingWriter& w = *m_chunks[slot];
            w.m_out.continueArray(depth);
            w.m_fault.clear();
            w.writeEntities(indices, c * perChunk, std::min(indices.size(), (c + 1) * perChunk));
        },
        [&](std::size_t, std::size_t slot) {
            DrawingWriter& w = *m_chunks[slot];
            if (!w.m_fault.empty()) {
                if (m_fault.empty())
                    m_fault = w.m_fault;
                return false;  // the save fails: the rest need not be written
            }
            std::string_view text = w.m_out.text();
            if (!text.empty() && !any) {
                text.remove_prefix(2);  // the first value of the list: no ", " before it
                any = true;
            }
            return m_out.append(text) && !interruptRequested();
        });
}

void DrawingWriter::writeEntity(const QvDbImpObject& r)
{
    const QvDbImpObject* outer = m_entity;
    m_entity = &r;
    std::uint8_t host[kFieldCount];
    const std::size_t hostCount = hostFieldOrder(r, host);
    m_out.startObject();
    members(r.extra, host, hostCount, kEntityKeys.data(), [&](int f, std::uint8_t integers) { writeField(r, f, integers); });
    m_out.endObject();
    m_entity = outer;
}

void DrawingWriter::writeField(const QvDbImpObject& r, int f, std::uint8_t integers)
{
    switch (f) {
    case kType: m_out.string(typeNameOf(r)); return;
    case kHandle: handle(r.handle); return;
    case kLayer: m_out.string(r.layerName()); return;
    case kNormal: point(r.normal, integers); return;
    case kAnnotative: m_out.boolean(r.annotative); return;
    default: break;
    }
    switch (r.kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute: {
        const TextRecord& t = asTextRecord(r);
        switch (f) {
        case kText: m_out.string(t.text); return;
        case kTag: m_out.string(t.tag); return;
        case kPrompt: m_out.string(t.prompt); return;
        case kStyle: name(t.style, L"Standard"); return;
        case kPosition: point(t.position, integers); return;
        case kAlignmentPoint: point(t.alignment, integers); return;
        case kHeight: number(t.height, integers); return;
        case kRotation: number(t.rotation, integers); return;
        case kWidthFactor: number(t.widthFactor, integers); return;
        case kOblique: number(t.oblique, integers); return;
        case kHorizontalMode: m_out.integer(t.horzMode); return;
        case kVerticalMode: m_out.integer(t.vertMode); return;
        case kThickness: number(t.thickness, integers); return;
        case kMirroredInX: m_out.boolean(t.mirrorX); return;
        case kMirroredInY: m_out.boolean(t.mirrorY); return;
        }
        break;
    }
    case EntityKind::MText: {
        const MTextRecord& m = asMTextRecord(r);
        switch (f) {
        case kContents: m_out.string(m.contents); return;
        case kStyle: name(m.style, L"Standard"); return;
        case kLocation: point(m.location, integers); return;
        case kDirection: point(m.direction, integers); return;
        case kAttachment: m_out.integer(m.attachment); return;
        case kWidth: number(m.width, integers); return;
        case kTextHeight: number(m.textHeight, integers); return;
        case kLineSpacingFactor: number(m.lineSpacingFactor, integers); return;
        }
        break;
    }
    case EntityKind::RText: {
        const RTextRecord& t = asRTextRecord(r);
        switch (f) {
        case kContents: m_out.string(t.contents); return;
        case kStyle: name(t.style, L"Standard"); return;
        case kPosition: point(t.position, integers); return;
        case kHeight: number(t.height, integers); return;
        case kRotation: number(t.rotation, integers); return;
        }
        break;
    }
    case EntityKind::BlockReference: {
        const InsertRecord& b = asInsertRecord(r);
        switch (f) {
        case kBlock: name(b.block, L""); return;
        case kPosition: point(b.position, integers); return;
        case kScale: point(b.scale, integers); return;
        case kRotation: number(b.rotation, integers); return;
        case kAttributes: writeEntityList(b.attributes); return;
        }
        break;
    }
    case EntityKind::Line: {
        const LineRecord& l = asLineRecord(r);
        switch (f) {
        case kStart: point(l.start, integers); return;
        case kEnd: point(l.end, integers); return;
        }
        break;
    }
    default: break;
    }
    m_out.raw("null");  // a field of another kind: not reached
}

}  // namespace

bool saveDrawingString(const Database& db, std::string& out, std::string& error)
{
    return saveDrawingString(db, out, error, SaveThreads{});
}

bool saveDrawingString(const Database& db, std::string& out, std::string& error, const SaveThreads& threads)
{
    DrawingWriter writer(db, ChunkPlan(threads));
    if (!writer.write(error))
        return false;
    out.assign(writer.text());
    return true;
}

bool saveDrawingFile(const Database& db, const std::string& path, std::string& error)
{
    return saveDrawingFile(db, path, error, SaveThreads{});
}

bool saveDrawingFile(const Database& db, const std::string& path, std::string& error, const SaveThreads& threads)
{
    // Written to the file a piece at a time as it is made: the same few pages serve the
    // whole file, which is never held in memory whole. A megabyte a write keeps the
    // calls into the system few.
    constexpr std::size_t kPieceSize = std::size_t{1} << 20;
    return writeFileAtomically(
        path,
        [&](const PieceWriter& write, std::string& why) {
            DrawingWriter writer(db, ChunkPlan(threads), kPieceSize, write);
            return writer.write(why) && writer.flush();
        },
        error);
}

}  // namespace qvsim
