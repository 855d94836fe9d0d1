// Saving drawing files: every table and entity with its fields, in the order the file
// had them (or the host's own), the unknown members where they were; written straight
// into one buffer and saved atomically.
#include <cmath>

#include "hostsim/base/utf8.h"
#include "hostsim/db/database.h"
#include "hostsim/files/atomic_write.h"
#include "hostsim/files/drawing_bytes.h"
#include "hostsim/files/drawing_fields.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/files/json_out.h"
#include "hostsim/files/member_order.h"
#include "hostsim/progress/interrupt.h"

namespace qvsim {

namespace {

// What a file held of the object: its unknown members and their order.
const MemberOrder* orderOf(const ExtraFieldsPtr& extra) { return extra ? extra->order : nullptr; }

class DrawingWriter {
public:
    // About what an entity takes: a large drawing is not copied over and over as the
    // buffer grows.
    explicit DrawingWriter(const Database& db) : m_db(db), m_out(4096 + 384 * db.objectSlots())
    {
        preferHugePages(m_out.data(), m_out.capacity());
    }
    // Into a buffer of `pieceSize` bytes, each full one handed to `sink`.
    DrawingWriter(const Database& db, std::size_t pieceSize, const PieceWriter& sink)
        : m_db(db), m_out(pieceSize, sink)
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
    std::string where() const;

    // Members in the file's order when there is one: each field through `field`, the
    // unknown members where they stood; then the host's fields the file lacked.
    template <class Field>
    void members(const ExtraFieldsPtr& extra, const std::uint8_t* host, std::size_t hostCount,
                 const char* const* names, Field field);

    void writeTop();
    void writeSysvars();
    void writeUcs();
    void writeAnnotationScale();
    void writeLayers();
    void writeStyles();
    void writeBlocks();
    void writeEntityList(const std::vector<std::uint32_t>& indices);
    void writeEntity(const QvDbImpObject& r);
    void writeField(const QvDbImpObject& r, int f, std::uint8_t integers);

    const Database& m_db;
    JsonOut m_out;
    std::string m_fault;
    const QvDbImpObject* m_entity = nullptr;
};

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
                            const char* const* names, Field field)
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
    members(m_db.extra, kHost, kTopCount, kTopNames, [&](int f, std::uint8_t) {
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
        members(l.extra, kHost, 2, kTableFieldNames, [&](int f, std::uint8_t) {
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
        members(s.extra, kHost, 4, kTableFieldNames, [&](int f, std::uint8_t integers) {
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
        members(b.extra, kHost, 3, kTableFieldNames, [&](int f, std::uint8_t integers) {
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
    std::size_t done = 0;
    for (std::uint32_t index : indices) {
        if ((++done & 0xFF) == 0 && interruptRequested())
            break;  // see write: nothing is saved
        if (const QvDbImpObject* r = m_db.object(index); r && !r->erased)
            writeEntity(*r);
    }
    m_out.endArray();
}

void DrawingWriter::writeEntity(const QvDbImpObject& r)
{
    const QvDbImpObject* outer = m_entity;
    m_entity = &r;
    std::uint8_t host[kFieldCount];
    const std::size_t hostCount = hostFieldOrder(r, host);
    m_out.startObject();
    members(r.extra, host, hostCount, kFieldNames, [&](int f, std::uint8_t integers) { writeField(r, f, integers); });
    m_out.endObject();
    m_entity = outer;
}

void DrawingWriter::writeField(const QvDbImpObject& r, int f, std::uint8_t integers)
{
    switch (f) {
    case kType: m_out.string(typeNameOf(r)); return;
    case kHandle: m_out.string(handleText(r.handle)); return;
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
    DrawingWriter writer(db);
    if (!writer.write(error))
        return false;
    out.assign(writer.text());
    return true;
}

bool saveDrawingFile(const Database& db, const std::string& path, std::string& error)
{
    // Written to the file a piece at a time as it is made: the same few pages serve the
    // whole file, which is never held in memory whole. A megabyte a write keeps the
    // calls into the system few.
    constexpr std::size_t kPieceSize = std::size_t{1} << 20;
    return writeFileAtomically(
        path,
        [&](const PieceWriter& write, std::string& why) {
            DrawingWriter writer(db, kPieceSize, write);
            return writer.write(why) && writer.flush();
        },
        error);
}

}  // namespace qvsim
