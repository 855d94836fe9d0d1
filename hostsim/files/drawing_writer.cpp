// Saving drawing files: every table and entity with its fields, then the unknown
// members it was loaded with; numbers in the shortest text that reads back the same.
#include <cmath>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "hostsim/base/console.h"
#include "hostsim/db/database.h"
#include "hostsim/files/atomic_write.h"
#include "hostsim/files/drawing_fields.h"
#include "hostsim/files/drawing_file.h"

namespace qvsim {

namespace {

class DrawingWriter {
public:
    explicit DrawingWriter(const Database& db) : m_db(db), m_w(m_buffer)
    {
        m_w.SetIndent(' ', 1);
        m_w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
        // About what an entity takes: a large drawing is not copied over and over as
        // the buffer grows.
        m_buffer.Reserve(4096 + 512 * db.objectSlots());
    }

    // The whole file into the writer's buffer; text() then views it.
    bool write(std::string& error);
    std::string_view text() const { return {m_buffer.GetString(), m_buffer.GetSize()}; }

private:
    void key(const char* k) { m_w.Key(k); }
    void text(std::wstring_view s)
    {
        const std::string u = toUtf8(s);
        m_w.String(u.data(), static_cast<rapidjson::SizeType>(u.size()));
    }
    void number(double v)
    {
        if (!std::isfinite(v)) {
            if (m_fault.empty())
                m_fault = "a value is not a finite number" + m_where;
            v = 0.0;
        }
        m_w.Double(v);
    }
    void point(double x, double y, double z)
    {
        m_w.StartArray();
        number(x);
        number(y);
        number(z);
        m_w.EndArray();
    }
    void point(const QvGePoint3d& p) { point(p.x, p.y, p.z); }
    void point(const QvGeVector3d& v) { point(v.x, v.y, v.z); }
    void extras(const ExtraFieldsPtr& extra)
    {
        if (!extra)
            return;
        for (const auto& [k, raw] : extra->members) {
            m_w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
            m_w.RawValue(raw.data(), raw.size(), rapidjson::kObjectType);
        }
    }

    void writeSysvars();
    void writeTables();
    void writeEntityList(const std::vector<std::uint32_t>& indices);
    void writeEntity(const QvDbImpObject& r);
    void writeText(const TextRecord& t);

    const Database& m_db;
    rapidjson::StringBuffer m_buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> m_w;
    std::string m_fault;
    std::string m_where;
};

bool DrawingWriter::write(std::string& error)
{
    m_w.StartObject();
    key("format");
    m_w.String("qvhx-drawing");
    key("version");
    m_w.Int(1);
    writeSysvars();
    key("ucs");
    m_w.StartObject();
    key("origin");
    point(m_db.ucs().origin);
    key("xaxis");
    point(m_db.ucs().xAxis);
    key("yaxis");
    point(m_db.ucs().yAxis);
    m_w.EndObject();
    key("annotationScale");
    m_w.StartObject();
    key("name");
    text(m_db.annotationScale().name);
    key("paper");
    number(m_db.annotationScale().paper);
    key("drawing");
    number(m_db.annotationScale().drawing);
    m_w.EndObject();
    writeTables();
    key("entities");
    writeEntityList(m_db.modelSpace());
    extras(m_db.extra);
    m_w.EndObject();
    if (!m_fault.empty()) {
        error = "the drawing cannot be saved: " + m_fault;
        return false;
    }
    m_buffer.Put('\n');
    return true;
}

void DrawingWriter::writeSysvars()
{
    key("sysvars");
    m_w.StartObject();
    for (const auto& [name, value] : m_db.sysvars) {
        const std::string k = toUtf8(name);
        m_w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
        if (const double* d = std::get_if<double>(&value))
            number(*d);
        else if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
            m_w.Int64(*i);
        else
            text(std::get<std::wstring>(value));
    }
    m_w.EndObject();
}

void DrawingWriter::writeTables()
{
    key("layers");
    m_w.StartArray();
    for (const Layer& l : m_db.layers()) {
        m_w.StartObject();
        key("name");
        text(*l.name);
        key("locked");
        m_w.Bool(l.locked);
        extras(l.extra);
        m_w.EndObject();
    }
    m_w.EndArray();
    key("styles");
    m_w.StartArray();
    for (const TextStyle& s : m_db.styles()) {
        m_w.StartObject();
        key("name");
        text(*s.name);
        key("font");
        m_w.String(s.font.data(), static_cast<rapidjson::SizeType>(s.font.size()));
        key("widthFactor");
        number(s.widthFactor);
        key("oblique");
        number(s.oblique);
        extras(s.extra);
        m_w.EndObject();
    }
    m_w.EndArray();
    key("blocks");
    m_w.StartArray();
    for (const BlockDefinition& b : m_db.blocks()) {
        m_w.StartObject();
        key("name");
        text(*b.name);
        key("base");
        point(b.base);
        key("entities");
        writeEntityList(b.entities);
        extras(b.extra);
        m_w.EndObject();
    }
    m_w.EndArray();
}

void DrawingWriter::writeEntityList(const std::vector<std::uint32_t>& indices)
{
    m_w.StartArray();
    for (std::uint32_t index : indices)
        if (const QvDbImpObject* r = m_db.object(index); r && !r->erased)
            writeEntity(*r);
    m_w.EndArray();
}

void DrawingWriter::writeText(const TextRecord& t)
{
    key("text");
    text(t.text);
    if (t.kind != EntityKind::Text) {
        key("tag");
        text(t.tag);
    }
    if (t.kind == EntityKind::AttributeDefinition) {
        key("prompt");
        text(t.prompt);
    }
    key("style");
    text(t.style ? *t.style : L"Standard");
    key("position");
    point(t.position);
    key("alignmentPoint");
    point(t.alignment);
    key("height");
    number(t.height);
    key("rotation");
    number(t.rotation);
    key("widthFactor");
    number(t.widthFactor);
    key("oblique");
    number(t.oblique);
    key("horizontalMode");
    m_w.Int(t.horzMode);
    key("verticalMode");
    m_w.Int(t.vertMode);
    // Not in every drawing: written only when they say something.
    if (t.thickness != 0.0) {
        key("thickness");
        number(t.thickness);
    }
    if (t.mirrorX) {
        key("mirroredInX");
        m_w.Bool(true);
    }
    if (t.mirrorY) {
        key("mirroredInY");
        m_w.Bool(true);
    }
}

void DrawingWriter::writeEntity(const QvDbImpObject& r)
{
    m_where = " (entity " + toUtf8(handleText(r.handle)) + ")";
    m_w.StartObject();
    key("type");
    text(kindName(r.kind));
    key("handle");
    text(handleText(r.handle));
    key("layer");
    text(r.layerName());
    key("normal");
    point(r.normal);
    key("annotative");
    m_w.Bool(r.annotative);
    switch (r.kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute: writeText(asTextRecord(r)); break;
    case EntityKind::MText: {
        const MTextRecord& m = asMTextRecord(r);
        key("contents");
        text(m.contents);
        key("style");
        text(m.style ? *m.style : L"Standard");
        key("location");
        point(m.location);
        key("direction");
        point(m.direction);
        key("attachment");
        m_w.Int(m.attachment);
        key("width");
        number(m.width);
        key("textHeight");
        number(m.textHeight);
        key("lineSpacingFactor");
        number(m.lineSpacingFactor);
        break;
    }
    case EntityKind::RText: {
        const RTextRecord& t = asRTextRecord(r);
        key("contents");
        text(t.contents);
        key("style");
        text(t.style ? *t.style : L"Standard");
        key("position");
        point(t.position);
        key("height");
        number(t.height);
        key("rotation");
        number(t.rotation);
        break;
    }
    case EntityKind::BlockReference: {
        const InsertRecord& b = asInsertRecord(r);
        key("block");
        text(b.block ? *b.block : L"");
        key("position");
        point(b.position);
        key("scale");
        point(b.scale);
        key("rotation");
        number(b.rotation);
        key("attributes");
        writeEntityList(b.attributes);
        m_where = " (entity " + toUtf8(handleText(r.handle)) + ")";
        break;
    }
    case EntityKind::Line: {
        const LineRecord& l = asLineRecord(r);
        key("start");
        point(l.start);
        key("end");
        point(l.end);
        break;
    }
    }
    extras(r.extra);
    m_w.EndObject();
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
    // Written to the file straight from the writer's buffer, without a copy.
    DrawingWriter writer(db);
    return writer.write(error) && writeFileAtomically(path, writer.text(), error);
}

}  // namespace qvsim
