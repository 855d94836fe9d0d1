// Loading drawing files: RapidJSON's in-situ reader into a document, then every field
// checked while the database is built. Positions are looked up only for an error.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "hostsim/base/console.h"
#include "hostsim/db/database.h"
#include "hostsim/db/text_layout.h"
#include "hostsim/db/transforms.h"
#include "hostsim/db/value_checks.h"
#include "hostsim/files/drawing_fields.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/files/json_numbers.h"
#include "hostsim/files/json_location.h"

namespace qvsim {

namespace {

using rapidjson::Value;

// A unit vector of the file stays as it was written: normalising one again can change
// its last bit, and a drawing saved and loaded again must read the same.
// The vector is scaled to its largest coordinate first: the square of a coordinate
// past 1e154 would overflow, and the vector would come out zero.
QvGeVector3d unitVector(const QvGeVector3d& v)
{
    constexpr double kUnitWithinRounding = 1e-15;
    if (std::fabs(v.length() - 1.0) <= kUnitWithinRounding)
        return v;
    const double largest = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
    const QvGeVector3d scaled = v / largest;
    return scaled / scaled.length();
}

// A fault found while reading: where it is, and what is wrong.
struct LoadError {
    JsonPath path;
    std::string message;
};

// Where the reader stands; keys point into the parsed text or are literals.
struct Step {
    const char* key = nullptr;
    std::size_t index = 0;
};

enum class Placement { ModelSpace, Block, Attributes };

class DrawingReader {
public:
    explicit DrawingReader(Database& db) : m_db(db) {}

    void readDocument(const Value& root);

private:
    // ---- where we are, and failing there ----
    class At {
    public:
        At(DrawingReader& r, const char* key) : m_r(r) { r.m_where.push_back({key, 0}); }
        At(DrawingReader& r, std::size_t index) : m_r(r) { r.m_where.push_back({nullptr, index}); }
        ~At() { m_r.m_where.pop_back(); }

    private:
        DrawingReader& m_r;
    };

    [[noreturn]] void fail(const std::string& message, const char* field = nullptr) const
    {
        LoadError e;
        for (const Step& s : m_where)
            e.path.push_back(s.key ? JsonStep{s.key, 0, false} : JsonStep{"", s.index, true});
        if (field)
            e.path.push_back({field, 0, false});
        e.message = context() + message;
        throw e;
    }
    // "entity 1A3 (TEXT): ", or the table entry being read.
    std::string context() const
    {
        if (!m_kind)
            return m_tableContext;
        const std::string where = m_entityHandle ? toUtf8(handleText(m_entityHandle))
                                                 : "at position " + std::to_string(m_entityPosition);
        return "entity " + where + " (" + toUtf8(kindName(*m_kind)) + "): ";
    }

    // ---- values ----
    static std::string quoted(const char* field) { return std::string("\"") + field + "\""; }
    // A number past the largest double reads as infinity: refused like any bad value,
    // since a drawing holding one could not be saved again.
    double number(const Value& v, const char* field) const
    {
        if (!v.IsNumber())
            fail(quoted(field) + " must be a number", field);
        if (!std::isfinite(v.GetDouble()))
            fail(quoted(field) + " must be a finite number", field);
        return v.GetDouble();
    }
    double positive(const Value& v, const char* field) const
    {
        const double d = number(v, field);
        if (!isPositive(d))
            fail(quoted(field) + " must be a number above 0", field);
        return d;
    }
    int integer(const Value& v, const char* field, int lo, int hi) const
    {
        if (!v.IsInt() || v.GetInt() < lo || v.GetInt() > hi)
            fail(quoted(field) + " must be an integer from " + std::to_string(lo) + " to " + std::to_string(hi), field);
        return v.GetInt();
    }
    bool boolean(const Value& v, const char* field) const
    {
        if (!v.IsBool())
            fail(quoted(field) + " must be true or false", field);
        return v.GetBool();
    }
    std::string_view utf8(const Value& v, const char* field) const
    {
        if (!v.IsString())
            fail(quoted(field) + " must be a string", field);
        return {v.GetString(), v.GetStringLength()};
    }
    std::wstring text(const Value& v, const char* field) const { return fromUtf8(utf8(v, field)); }
    QvGePoint3d point(const Value& v, const char* field) const
    {
        if (!v.IsArray() || v.Size() != 3 || !v[0].IsNumber() || !v[1].IsNumber() || !v[2].IsNumber())
            fail(quoted(field) + " must be an array of three numbers", field);
        if (!std::isfinite(v[0].GetDouble()) || !std::isfinite(v[1].GetDouble()) || !std::isfinite(v[2].GetDouble()))
            fail(quoted(field) + " must be an array of three finite numbers", field);
        return {v[0].GetDouble(), v[1].GetDouble(), v[2].GetDouble()};
    }
    QvGeVector3d direction(const Value& v, const char* field) const
    {
        const QvGePoint3d p = point(v, field);
        const QvGeVector3d d(p.x, p.y, p.z);
        if (!isUsableDirection(d))
            fail(quoted(field) + " must not be a zero vector", field);
        return d;
    }
    const Value& object(const Value& v, const char* what) const
    {
        if (!v.IsObject())
            fail(std::string(what) + " must be an object");
        return v;
    }
    // An unknown field is kept as its JSON text. A number in it that no double holds
    // reads as infinity and could not be written back: refused like any bad value.
    std::string raw(const Value& v, const char* field) const
    {
        rapidjson::StringBuffer buf;
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        if (!v.Accept(w))
            fail(quoted(field) + " holds a number that is not finite", field);
        return {buf.GetString(), buf.GetSize()};
    }

    // ---- names ----
    NameRef layerRef(const Value& v);
    NameRef styleRef(const Value& v);
    NameRef blockRef(const Value& v);

    // ---- parts ----
    void readSysvars(const Value& v);
    void readUcs(const Value& v);
    void readAnnotationScale(const Value& v);
    void readLayers(const Value& v);
    void readStyles(const Value& v);
    void readBlockHeaders(const Value& v);
    void readEntities(const Value& list, Placement where, int block, QvDbImpObject* insert);
    std::unique_ptr<QvDbImpObject> readEntity(const Value& v, Placement where, const Value** attributes);
    void readTextFields(TextRecord& t, const Value* const* f);
    void checkBlockCycles();
    void place(std::unique_ptr<QvDbImpObject> rec, Placement where, int block, QvDbImpObject* insert,
               QvDbImpObject*& placed);

    Database& m_db;
    std::vector<Step> m_where;
    std::string m_tableContext;
    std::optional<EntityKind> m_kind;  // set while an entity is read
    std::uint64_t m_entityHandle = 0;
    std::size_t m_entityPosition = 0;
    std::unordered_map<std::string, NameRef> m_layerCache, m_styleCache;
};

NameRef DrawingReader::layerRef(const Value& v)
{
    const std::string_view name = utf8(v, "layer");
    const std::string key(name);
    if (auto it = m_layerCache.find(key); it != m_layerCache.end())
        return it->second;
    const int i = m_db.findLayer(fromUtf8(name));
    if (i < 0)
        fail("\"layer\": \"" + key + "\" is not in layers", "layer");
    NameRef ref = m_db.layers()[static_cast<std::size_t>(i)].name;
    m_layerCache.emplace(key, ref);
    return ref;
}

NameRef DrawingReader::styleRef(const Value& v)
{
    const std::string_view name = utf8(v, "style");
    const std::string key(name);
    if (auto it = m_styleCache.find(key); it != m_styleCache.end())
        return it->second;
    const int i = m_db.findStyle(fromUtf8(name));
    if (i < 0)
        fail("\"style\": \"" + key + "\" is not in styles", "style");
    NameRef ref = m_db.styles()[static_cast<std::size_t>(i)].name;
    m_styleCache.emplace(key, ref);
    return ref;
}

NameRef DrawingReader::blockRef(const Value& v)
{
    const std::string_view name = utf8(v, "block");
    const int i = m_db.findBlock(fromUtf8(name));
    if (i < 0)
        fail("\"block\": \"" + std::string(name) + "\" is not in blocks", "block");
    return m_db.blocks()[static_cast<std::size_t>(i)].name;
}

void DrawingReader::readDocument(const Value& root)
{
    if (!root.IsObject())
        fail("a drawing must be a JSON object");
    ExtraFields extra;
    const Value* parts[kTopCount] = {};
    for (auto m = root.MemberBegin(); m != root.MemberEnd(); ++m) {
        const int top = topField({m->name.GetString(), m->name.GetStringLength()});
        if (top < 0)
            extra.members.emplace_back(std::string(m->name.GetString(), m->name.GetStringLength()),
                                       raw(m->value, m->name.GetString()));
        else if (parts[top])
            fail(quoted(kTopNames[top]) + " appears twice", kTopNames[top]);
        else
            parts[top] = &m->value;
    }
    if (!parts[kTopFormat])
        fail("\"format\" is missing: not a drawing file", "format");
    if (!parts[kTopFormat]->IsString() || std::strcmp(parts[kTopFormat]->GetString(), "qvhx-drawing") != 0)
        fail("\"format\" must be \"qvhx-drawing\"", "format");
    if (!parts[kTopVersion])
        fail("\"version\" is missing", "version");
    if (!parts[kTopVersion]->IsInt() || parts[kTopVersion]->GetInt() != 1)
        fail("\"version\" must be 1 (the only version this host reads)", "version");
    if (!extra.members.empty())
        m_db.extra = std::make_shared<const ExtraFields>(std::move(extra));

    if (parts[kTopSysvars])
        readSysvars(*parts[kTopSysvars]);
    if (parts[kTopUcs])
        readUcs(*parts[kTopUcs]);
    if (parts[kTopAnnotationScale])
        readAnnotationScale(*parts[kTopAnnotationScale]);
    if (parts[kTopLayers])
        readLayers(*parts[kTopLayers]);
    if (m_db.findLayer(L"0") < 0)
        m_db.addLayer(L"0");
    if (parts[kTopStyles])
        readStyles(*parts[kTopStyles]);
    if (m_db.findStyle(L"Standard") < 0)
        m_db.addStyle(L"Standard", "DejaVuSans.ttf");
    if (parts[kTopBlocks]) {
        readBlockHeaders(*parts[kTopBlocks]);
        At at(*this, "blocks");
        for (std::size_t i = 0; i < parts[kTopBlocks]->Size(); ++i) {
            At item(*this, i);
            const Value& b = (*parts[kTopBlocks])[static_cast<rapidjson::SizeType>(i)];
            if (auto e = b.FindMember("entities"); e != b.MemberEnd()) {
                At list(*this, "entities");
                readEntities(e->value, Placement::Block, static_cast<int>(i), nullptr);
            }
        }
        checkBlockCycles();
    }
    if (parts[kTopEntities]) {
        At at(*this, "entities");
        readEntities(*parts[kTopEntities], Placement::ModelSpace, -1, nullptr);
    }
}

void DrawingReader::readSysvars(const Value& v)
{
    At at(*this, "sysvars");
    object(v, "\"sysvars\"");
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        const std::wstring name = fromUtf8({m->name.GetString(), m->name.GetStringLength()});
        const Value& x = m->value;
        if (x.IsInt64())
            m_db.sysvars[name] = SysvarValue(x.GetInt64());
        else if (x.IsNumber() && std::isfinite(x.GetDouble()))
            m_db.sysvars[name] = SysvarValue(x.GetDouble());
        else if (x.IsString())
            m_db.sysvars[name] = SysvarValue(fromUtf8({x.GetString(), x.GetStringLength()}));
        else
            fail("system variable " + quoted(m->name.GetString()) + " must be a number or a string",
                 m->name.GetString());
    }
}

void DrawingReader::readUcs(const Value& v)
{
    At at(*this, "ucs");
    object(v, "\"ucs\"");
    Ucs ucs;
    if (auto m = v.FindMember("origin"); m != v.MemberEnd())
        ucs.origin = point(m->value, "origin");
    if (auto m = v.FindMember("xaxis"); m != v.MemberEnd())
        ucs.xAxis = direction(m->value, "xaxis");
    if (auto m = v.FindMember("yaxis"); m != v.MemberEnd())
        ucs.yAxis = direction(m->value, "yaxis");
    if (ucs.xAxis.crossProduct(ucs.yAxis).isZeroLength(QvGeTol{1e-10, 1e-10}))
        fail("\"yaxis\" must not be parallel to \"xaxis\"", "yaxis");
    m_db.setUcs(ucs);
}

void DrawingReader::readAnnotationScale(const Value& v)
{
    At at(*this, "annotationScale");
    object(v, "\"annotationScale\"");
    AnnotationScale& s = m_db.annotationScale();
    if (auto m = v.FindMember("name"); m != v.MemberEnd())
        s.name = text(m->value, "name");
    if (auto m = v.FindMember("paper"); m != v.MemberEnd())
        s.paper = positive(m->value, "paper");
    if (auto m = v.FindMember("drawing"); m != v.MemberEnd())
        s.drawing = positive(m->value, "drawing");
}

void DrawingReader::readLayers(const Value& v)
{
    At at(*this, "layers");
    if (!v.IsArray())
        fail("\"layers\" must be an array");
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
        At item(*this, i);
        const Value& l = object(v[i], "a layer");
        m_tableContext = "layer " + std::to_string(i + 1) + ": ";
        Layer layer;
        ExtraFields extra;
        bool named = false;
        for (auto m = l.MemberBegin(); m != l.MemberEnd(); ++m) {
            const std::string_view key(m->name.GetString(), m->name.GetStringLength());
            if (key == "name") {
                const std::wstring name = text(m->value, "name");
                if (name.empty())
                    fail("\"name\" must not be empty", "name");
                if (m_db.findLayer(name) >= 0)
                    fail("\"name\": layer \"" + toUtf8(name) + "\" is listed twice", "name");
                layer.name = internName(name);
                named = true;
            } else if (key == "locked") {
                layer.locked = boolean(m->value, "locked");
            } else {
                extra.members.emplace_back(std::string(key), raw(m->value, m->name.GetString()));
            }
        }
        if (!named)
            fail("\"name\" is missing", "name");
        if (!extra.members.empty())
            layer.extra = std::make_shared<const ExtraFields>(std::move(extra));
        m_db.layers().push_back(layer);
    }
    m_tableContext.clear();
}

void DrawingReader::readStyles(const Value& v)
{
    At at(*this, "styles");
    if (!v.IsArray())
        fail("\"styles\" must be an array");
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
        At item(*this, i);
        const Value& s = object(v[i], "a style");
        m_tableContext = "style " + std::to_string(i + 1) + ": ";
        TextStyle style;
        ExtraFields extra;
        bool named = false;
        for (auto m = s.MemberBegin(); m != s.MemberEnd(); ++m) {
            const std::string_view key(m->name.GetString(), m->name.GetStringLength());
            if (key == "name") {
                const std::wstring name = text(m->value, "name");
                if (name.empty())
                    fail("\"name\" must not be empty", "name");
                if (m_db.findStyle(name) >= 0)
                    fail("\"name\": style \"" + toUtf8(name) + "\" is listed twice", "name");
                style.name = internName(name);
                named = true;
            } else if (key == "font") {
                style.font = std::string(utf8(m->value, "font"));
            } else if (key == "widthFactor") {
                style.widthFactor = positive(m->value, "widthFactor");
            } else if (key == "oblique") {
                style.oblique = number(m->value, "oblique");
                if (!isObliqueAngle(style.oblique))
                    fail("\"oblique\" must be an angle within 85 degrees of upright (radians)", "oblique");
            } else {
                extra.members.emplace_back(std::string(key), raw(m->value, m->name.GetString()));
            }
        }
        if (!named)
            fail("\"name\" is missing", "name");
        if (!extra.members.empty())
            style.extra = std::make_shared<const ExtraFields>(std::move(extra));
        m_db.styles().push_back(std::move(style));
    }
    m_tableContext.clear();
}

void DrawingReader::readBlockHeaders(const Value& v)
{
    At at(*this, "blocks");
    if (!v.IsArray())
        fail("\"blocks\" must be an array");
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
        At item(*this, i);
        const Value& b = object(v[i], "a block");
        m_tableContext = "block " + std::to_string(i + 1) + ": ";
        BlockDefinition def;
        ExtraFields extra;
        bool named = false;
        for (auto m = b.MemberBegin(); m != b.MemberEnd(); ++m) {
            const std::string_view key(m->name.GetString(), m->name.GetStringLength());
            if (key == "name") {
                const std::wstring name = text(m->value, "name");
                if (name.empty())
                    fail("\"name\" must not be empty", "name");
                if (m_db.findBlock(name) >= 0)
                    fail("\"name\": block \"" + toUtf8(name) + "\" is listed twice", "name");
                def.name = internName(name);
                named = true;
            } else if (key == "base") {
                def.base = point(m->value, "base");
            } else if (key == "entities") {
                if (!m->value.IsArray())
                    fail("\"entities\" must be an array", "entities");
            } else {
                extra.members.emplace_back(std::string(key), raw(m->value, m->name.GetString()));
            }
        }
        if (!named)
            fail("\"name\" is missing", "name");
        if (!extra.members.empty())
            def.extra = std::make_shared<const ExtraFields>(std::move(extra));
        m_db.blocks().push_back(std::move(def));
    }
    m_tableContext.clear();
}

void DrawingReader::readEntities(const Value& list, Placement where, int block, QvDbImpObject* insert)
{
    if (!list.IsArray())
        fail("must be an array of entities");
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        At item(*this, i);
        const Value* attributes = nullptr;
        std::unique_ptr<QvDbImpObject> rec = readEntity(list[i], where, &attributes);
        QvDbImpObject* placed = nullptr;
        place(std::move(rec), where, block, insert, placed);
        if (attributes) {
            At at(*this, "attributes");
            readEntities(*attributes, Placement::Attributes, -1, placed);
        }
        m_kind.reset();
        m_entityHandle = 0;
    }
}

void DrawingReader::place(std::unique_ptr<QvDbImpObject> rec, Placement where, int block, QvDbImpObject* insert,
                          QvDbImpObject*& placed)
{
    if (m_db.findByHandle(rec->handle))
        fail("\"handle\": " + toUtf8(handleText(rec->handle)) + " is used twice in the drawing", "handle");
    if (isSingleLineText(rec->kind))
        settleTextLayout(asTextRecord(*rec), &m_db);
    switch (where) {
    case Placement::ModelSpace: placed = m_db.appendToModelSpace(std::move(rec)); break;
    case Placement::Block: placed = m_db.appendToBlock(block, std::move(rec)); break;
    case Placement::Attributes: placed = m_db.appendAttribute(*insert, std::move(rec)); break;
    }
    if (!placed)
        fail("cannot be placed here");
}

std::unique_ptr<QvDbImpObject> DrawingReader::readEntity(const Value& v, Placement where, const Value** attributes)
{
    m_kind.reset();
    m_entityHandle = 0;
    m_entityPosition = m_where.back().index;
    m_tableContext = "entity at position " + std::to_string(m_entityPosition) + ": ";
    object(v, "an entity");

    // The kind decides which members are fields; the others are kept as they are.
    auto typeMember = v.FindMember("type");
    if (typeMember == v.MemberEnd())
        fail("\"type\" is missing", "type");
    EntityKind kind;
    if (!typeMember->value.IsString() || !entityKindOfName(typeMember->value.GetString(), kind))
        fail("\"type\" must be one of TEXT, ATTDEF, ATTRIB, MTEXT, RTEXT, INSERT, LINE", "type");
    m_kind = kind;
    m_tableContext.clear();

    auto handleMember = v.FindMember("handle");
    if (handleMember == v.MemberEnd())
        fail("\"handle\" is missing", "handle");
    const Value& handleValue = handleMember->value;
    std::uint64_t handle = 0;
    if (!handleValue.IsString() ||
        !parseHandle(fromUtf8({handleValue.GetString(), handleValue.GetStringLength()}), handle))
        fail("\"handle\" must be hex text of 1 to 16 digits, not 0", "handle");
    m_entityHandle = handle;

    if (kind == EntityKind::Attribute && where != Placement::Attributes)
        fail("an ATTRIB belongs in a block reference's \"attributes\"", "type");
    if (kind != EntityKind::Attribute && where == Placement::Attributes)
        fail("a block reference's \"attributes\" hold only ATTRIB entities", "type");

    const Value* f[kFieldCount] = {};
    ExtraFields extra;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        const std::string_view key(m->name.GetString(), m->name.GetStringLength());
        const int id = entityField(key, kind);
        if (id < 0) {
            extra.members.emplace_back(std::string(key), raw(m->value, m->name.GetString()));
            continue;
        }
        if (f[id])
            fail(quoted(kFieldNames[id]) + " appears twice", kFieldNames[id]);
        f[id] = &m->value;
    }

    std::unique_ptr<QvDbImpObject> rec = newRecord(kind);
    rec->handle = handle;
    if (f[kLayer])
        rec->layer = layerRef(*f[kLayer]);
    else
        rec->layer = m_db.layers()[static_cast<std::size_t>(m_db.findLayer(L"0"))].name;
    if (f[kNormal])
        rec->normal = unitVector(direction(*f[kNormal], "normal"));
    if (f[kAnnotative])
        rec->annotative = boolean(*f[kAnnotative], "annotative");
    if (!extra.members.empty())
        rec->extra = std::make_shared<const ExtraFields>(std::move(extra));
    auto required = [&](int id) -> const Value& {
        if (!f[id])
            fail(quoted(kFieldNames[id]) + " is missing", kFieldNames[id]);
        return *f[id];
    };
    NameRef standard = m_db.styles()[static_cast<std::size_t>(m_db.findStyle(L"Standard"))].name;

    switch (kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute: {
        TextRecord& t = asTextRecord(*rec);
        t.style = standard;
        t.text = text(required(kText), "text");
        t.position = point(required(kPosition), "position");
        t.height = positive(required(kHeight), "height");
        if (kind != EntityKind::Text)
            t.tag = text(required(kTag), "tag");
        if (kind == EntityKind::AttributeDefinition && f[kPrompt])
            t.prompt = text(*f[kPrompt], "prompt");
        readTextFields(t, f);
        break;
    }
    case EntityKind::MText: {
        MTextRecord& m = asMTextRecord(*rec);
        m.style = f[kStyle] ? styleRef(*f[kStyle]) : standard;
        m.contents = text(required(kContents), "contents");
        m.location = point(required(kLocation), "location");
        m.textHeight = positive(required(kTextHeight), "textHeight");
        const QvGeVector3d n = m.normal.normal();
        m.direction = f[kDirection] ? unitVector(direction(*f[kDirection], "direction")) : directionOfAngle(n, 0.0);
        // Into the text's plane, unless it lies there already (within rounding, which
        // projecting again would only move).
        if (std::fabs(m.direction.dotProduct(n)) > 1e-15)
            m.direction = m.direction - n * m.direction.dotProduct(n);
        if (m.direction.isZeroLength())
            fail("\"direction\" must not stand on the text's plane", "direction");
        m.direction = unitVector(m.direction);
        if (f[kAttachment])
            m.attachment = static_cast<std::uint8_t>(integer(*f[kAttachment], "attachment", 1, 9));
        if (f[kWidth]) {
            m.width = number(*f[kWidth], "width");
            if (m.width < 0.0)
                fail("\"width\" must be 0 (no wrapping) or above", "width");
        }
        if (f[kLineSpacingFactor]) {
            m.lineSpacingFactor = number(*f[kLineSpacingFactor], "lineSpacingFactor");
            if (!isLineSpacing(m.lineSpacingFactor))
                fail("\"lineSpacingFactor\" must be from 0.25 to 4", "lineSpacingFactor");
        }
        break;
    }
    case EntityKind::RText: {
        RTextRecord& r = asRTextRecord(*rec);
        r.style = f[kStyle] ? styleRef(*f[kStyle]) : standard;
        r.contents = text(required(kContents), "contents");
        r.position = point(required(kPosition), "position");
        r.height = positive(required(kHeight), "height");
        if (f[kRotation])
            r.rotation = number(*f[kRotation], "rotation");
        break;
    }
    case EntityKind::BlockReference: {
        InsertRecord& b = asInsertRecord(*rec);
        b.block = blockRef(required(kBlock));
        b.position = point(required(kPosition), "position");
        if (f[kScale]) {
            const QvGePoint3d s = point(*f[kScale], "scale");
            if (s.x == 0.0 || s.y == 0.0 || s.z == 0.0)
                fail("\"scale\" factors must not be 0", "scale");
            b.scale = QvGeVector3d(s.x, s.y, s.z);
        }
        if (f[kRotation])
            b.rotation = number(*f[kRotation], "rotation");
        if (f[kAttributes]) {
            if (!f[kAttributes]->IsArray())
                fail("\"attributes\" must be an array of ATTRIB entities", "attributes");
            *attributes = f[kAttributes];
        }
        break;
    }
    case EntityKind::Line: {
        LineRecord& l = asLineRecord(*rec);
        l.start = point(required(kStart), "start");
        l.end = point(required(kEnd), "end");
        break;
    }
    }
    return rec;
}

void DrawingReader::readTextFields(TextRecord& t, const Value* const* f)
{
    if (f[kStyle])
        t.style = styleRef(*f[kStyle]);
    if (f[kAlignmentPoint])
        t.alignment = point(*f[kAlignmentPoint], "alignmentPoint");
    if (f[kRotation])
        t.rotation = number(*f[kRotation], "rotation");
    if (f[kWidthFactor])
        t.widthFactor = positive(*f[kWidthFactor], "widthFactor");
    if (f[kOblique]) {
        t.oblique = number(*f[kOblique], "oblique");
        if (!isObliqueAngle(t.oblique))
            fail("\"oblique\" must be an angle within 85 degrees of upright (radians)", "oblique");
    }
    if (f[kHorizontalMode])
        t.horzMode = static_cast<std::uint8_t>(integer(*f[kHorizontalMode], "horizontalMode", 0, 5));
    if (f[kVerticalMode])
        t.vertMode = static_cast<std::uint8_t>(integer(*f[kVerticalMode], "verticalMode", 0, 3));
    if (f[kThickness])
        t.thickness = number(*f[kThickness], "thickness");
    if (f[kMirroredInX])
        t.mirrorX = boolean(*f[kMirroredInX], "mirroredInX");
    if (f[kMirroredInY])
        t.mirrorY = boolean(*f[kMirroredInY], "mirroredInY");
}

void DrawingReader::checkBlockCycles()
{
    // Depth-first over "block holds a reference to block"; grey marks the current path.
    const auto& blocks = m_db.blocks();
    std::vector<int> state(blocks.size(), 0);  // 0 new, 1 on the path, 2 done
    std::function<void(std::size_t)> visit = [&](std::size_t b) {
        state[b] = 1;
        for (std::uint32_t index : blocks[b].entities) {
            const QvDbImpObject* e = m_db.object(index);
            if (!e || e->kind != EntityKind::BlockReference)
                continue;
            const int inner = m_db.findBlock(*asInsertRecord(*e).block);
            if (inner < 0)
                continue;
            if (state[static_cast<std::size_t>(inner)] == 1) {
                m_where = {{"blocks", 0}, {nullptr, b}};
                m_kind.reset();
                m_tableContext = "block \"" + toUtf8(*blocks[b].name) + "\": ";
                fail("holds a reference to block \"" + toUtf8(*asInsertRecord(*e).block) +
                     "\", which holds this block again");
            }
            if (state[static_cast<std::size_t>(inner)] == 0)
                visit(static_cast<std::size_t>(inner));
        }
        state[b] = 2;
    };
    for (std::size_t b = 0; b < blocks.size(); ++b)
        if (state[b] == 0)
            visit(b);
}

std::string locate(std::string_view json, const std::string& source, const LoadError& e)
{
    return source + ":" + std::to_string(lineOfPath(json, e.path)) + ": " + e.message;
}

}  // namespace

bool loadDrawingString(std::string_view json, std::unique_ptr<Database>& out, std::string& error,
                       const std::string& sourceName)
{
    // In-situ parsing writes into its buffer; the text itself stays for error lines.
    std::vector<char> buffer(json.begin(), json.end());
    buffer.push_back('\0');
    rapidjson::Document doc;
    std::size_t errorOffset = 0;
    std::string jsonError;
    if (!parseJsonInSitu(buffer.data(), doc, errorOffset, jsonError)) {
        error = sourceName + ":" + std::to_string(lineOfOffset(json, errorOffset)) + ": not valid JSON: " + jsonError;
        return false;
    }
    auto db = std::make_unique<Database>();
    if (const auto slash = sourceName.find_last_of("/\\"); slash != std::string::npos)
        db->folder = sourceName.substr(0, slash);
    else if (sourceName != "<string>")
        db->folder = ".";
    try {
        DrawingReader reader(*db);
        reader.readDocument(doc);
    } catch (const LoadError& e) {
        error = locate(json, sourceName, e);
        return false;
    }
    out = std::move(db);
    return true;
}

bool loadDrawingFile(const std::string& path, std::unique_ptr<Database>& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened for reading (" + std::strerror(errno) + ")";
        return false;
    }
    std::string text;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size));
        in.read(text.data(), size);
    }
    if (!in && !in.eof()) {
        error = path + ": cannot be read";
        return false;
    }
    return loadDrawingString(text, out, error, path);
}

}  // namespace qvsim
