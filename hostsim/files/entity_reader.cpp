// Loading drawing files: one entity from its members, checked field by field, placed in
// model space, a block, or a block reference's attributes.
#include <cmath>

#include "hostsim/base/console.h"
#include "hostsim/db/opaque_entity.h"
#include "hostsim/db/text_layout.h"
#include "hostsim/db/transforms.h"
#include "hostsim/db/value_checks.h"
#include "hostsim/files/drawing_builder.h"
#include "hostsim/files/drawing_fields.h"
#include "hostsim/files/member_order.h"
#include "hostsim/files/opaque_outline.h"

namespace qvsim {

namespace {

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

// Horizontal modes 3 (aligned), 4 (middle) and 5 (fit) stand only on the baseline.
bool isJustificationPair(int horizontal, int vertical) { return horizontal < 3 || vertical == 0; }

}  // namespace

void DrawingBuilder::readEntity(std::vector<JsonMember>& members, std::size_t offset, std::size_t position,
                                Placement where, int block, QvDbImpObject* insert,
                                std::vector<PendingEntity>* attributes)
{
    m_values.clear();
    m_values.entity.active = true;
    m_values.entity.position = position;
    const JsonToken* attributesMember = nullptr;
    const JsonToken* handle = nullptr;
    std::unique_ptr<QvDbImpObject> rec = buildEntity(members, offset, position, where, &attributesMember, &handle);
    QvDbImpObject* placed = nullptr;
    place(std::move(rec), *handle, where, block, insert, placed);
    if (!attributes || attributes->empty())
        return;
    if (placed->kind != EntityKind::BlockReference)
        m_values.fail(attributesMember ? attributesMember->offset : offset,
                      "\"attributes\" belong to block references (INSERT) only");
    // Taken out first: reading an attribute reuses the context of its own.
    std::vector<PendingEntity> list = std::move(*attributes);
    for (PendingEntity& a : list)
        readEntity(a.members, a.offset, a.position, Placement::Attributes, -1, placed, nullptr);
}

void DrawingBuilder::place(std::unique_ptr<QvDbImpObject> rec, const JsonToken& handle, Placement where, int block,
                           QvDbImpObject* insert, QvDbImpObject*& placed)
{
    if (m_run) {  // placed in the database later, in the file's order, which refuses a handle used twice
        placed = rec.get();
        m_run->push_back(std::move(rec));
        return;
    }
    if (m_db.findByHandle(rec->handle))
        m_values.fail(handle.offset, "\"handle\": " + toUtf8(handleText(rec->handle)) + " is used twice in the drawing");
    const bool text = isSingleLineText(rec->kind);
    switch (where) {
    case Placement::ModelSpace: placed = m_db.appendToModelSpace(std::move(rec)); break;
    case Placement::Block: placed = m_db.appendToBlock(block, std::move(rec)); break;
    case Placement::Attributes: placed = m_db.appendAttribute(*insert, std::move(rec)); break;
    }
    if (!placed)
        m_values.fail(handle.offset, "cannot be placed here");
    // Dependent points follow the style's font: settled now when the styles are known.
    if (text && m_stylesRead)
        settleTextLayout(asTextRecord(*placed), &m_db);
    else if (text)
        m_unsettled.push_back(placed->id.index);
}

std::unique_ptr<QvDbImpObject> DrawingBuilder::buildEntity(std::vector<JsonMember>& members, std::size_t offset,
                                                           std::size_t position, Placement where,
                                                           const JsonToken** attributes, const JsonToken** handleOut)
{
    ValueReader& v = m_values;
    // The kind decides which members are fields; the others are kept as they are. Each
    // name is looked up once, before the kind is known.
    const JsonToken* typeValue = nullptr;
    const JsonToken* handleValue = nullptr;
    m_fieldIds.resize(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const int id = anyEntityField(members[i].key);
        m_fieldIds[i] = static_cast<std::int8_t>(id);
        if (id == kType && !typeValue)
            typeValue = &members[i].value;
        else if (id == kHandle && !handleValue)
            handleValue = &members[i].value;
    }
    if (!typeValue)
        v.fail(offset, "\"type\" is missing");
    // A kind the host does not model is kept as it is (opaque_entity.h).
    if (typeValue->type != JsonToken::String || typeValue->text.empty())
        v.fail(typeValue->offset, "\"type\" must be the name of a kind, such as TEXT, MTEXT, INSERT or LINE");
    EntityKind kind = EntityKind::Opaque;
    entityKindOfName(typeValue->text, kind);
    const std::string_view typeName = typeValue->text;
    v.entity.type = typeName;
    if (!handleValue)
        v.fail(offset, "\"handle\" is missing");
    std::uint64_t handle = 0;
    if (handleValue->type != JsonToken::String || !parseHandle(handleValue->text, handle))
        v.fail(handleValue->offset, "\"handle\" must be hex text of 1 to 16 digits, not 0");
    v.entity.handle = handle;
    *handleOut = handleValue;

    if (kind == EntityKind::Attribute && where != Placement::Attributes)
        v.fail(typeValue->offset, "an ATTRIB belongs in a block reference's \"attributes\"");
    if (kind != EntityKind::Attribute && where == Placement::Attributes)
        v.fail(typeValue->offset, "a block reference's \"attributes\" hold only ATTRIB entities");

    const JsonToken* f[kFieldCount] = {};
    ExtraFields extra;
    std::string& order = m_order;  // its room kept from entity to entity
    order.clear();
    bool integersKept = false;
    for (std::size_t i = 0; i < members.size(); ++i) {
        JsonMember& m = members[i];
        const int id = kindHasField(kind, m_fieldIds[i]) ? m_fieldIds[i] : -1;
        if (id < 0) {
            extra.members.emplace_back(std::string(m.key), m.value.json());
            order += static_cast<char>(kExtraMember);
            order += '\0';
            continue;
        }
        if (f[id])
            v.fail(m.value.offset, ValueReader::quoted(kFieldNames[id]) + " appears twice");
        f[id] = &m.value;
        const std::uint8_t ints = isRealField(id) ? integerFlags(m.value) : 0;
        integersKept = integersKept || ints != 0;
        order += static_cast<char>(id);
        order += static_cast<char>(ints);
    }

    std::unique_ptr<QvDbImpObject> rec = newRecord(kind);
    rec->handle = handle;
    if (f[kLayer])
        rec->layer = nameRef(m_layers, *f[kLayer], "layer", "layers");
    else
        rec->layer = m_layerZero;
    if (f[kNormal])
        rec->normal = unitVector(v.direction(*f[kNormal], "normal"));
    if (f[kAnnotative])
        rec->annotative = v.boolean(*f[kAnnotative], "annotative");
    auto required = [&](int id) -> const JsonToken& {
        if (!f[id])
            v.fail(offset, ValueReader::quoted(kFieldNames[id]) + " is missing");
        return *f[id];
    };
    auto styleOr = [&]() { return f[kStyle] ? nameRef(m_styles, *f[kStyle], "style", "styles") : defaultStyle(); };

    switch (kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute: {
        TextRecord& t = asTextRecord(*rec);
        t.text = v.text(required(kText), "text");
        t.position = v.point(required(kPosition), "position");
        t.height = v.positive(required(kHeight), "height");
        if (kind != EntityKind::Text)
            t.tag = v.text(required(kTag), "tag");
        if (kind == EntityKind::AttributeDefinition && f[kPrompt])
            t.prompt = v.text(*f[kPrompt], "prompt");
        t.style = styleOr();
        if (f[kAlignmentPoint])
            t.alignment = v.point(*f[kAlignmentPoint], "alignmentPoint");
        if (f[kRotation])
            t.rotation = v.number(*f[kRotation], "rotation");
        if (f[kWidthFactor])
            t.widthFactor = v.positive(*f[kWidthFactor], "widthFactor");
        if (f[kOblique]) {
            t.oblique = v.number(*f[kOblique], "oblique");
            if (!isObliqueAngle(t.oblique))
                v.fail(f[kOblique]->offset, "\"oblique\" must be an angle within 85 degrees of upright (radians)");
        }
        if (f[kHorizontalMode])
            t.horzMode = static_cast<std::uint8_t>(v.integer(*f[kHorizontalMode], "horizontalMode", 0, 5));
        if (f[kVerticalMode])
            t.vertMode = static_cast<std::uint8_t>(v.integer(*f[kVerticalMode], "verticalMode", 0, 3));
        if (!isJustificationPair(t.horzMode, t.vertMode))
            v.fail(f[kVerticalMode]->offset, "\"verticalMode\" must be 0 with horizontalMode " +
                                                 std::to_string(t.horzMode) + " (aligned, middle and fit text "
                                                                              "stands on its baseline)");
        if (f[kThickness])
            t.thickness = v.number(*f[kThickness], "thickness");
        if (f[kMirroredInX])
            t.mirrorX = v.boolean(*f[kMirroredInX], "mirroredInX");
        if (f[kMirroredInY])
            t.mirrorY = v.boolean(*f[kMirroredInY], "mirroredInY");
        break;
    }
    case EntityKind::MText: {
        MTextRecord& m = asMTextRecord(*rec);
        m.style = styleOr();
        m.contents = v.text(required(kContents), "contents");
        m.location = v.point(required(kLocation), "location");
        m.textHeight = v.positive(required(kTextHeight), "textHeight");
        const QvGeVector3d n = m.normal.normal();
        m.direction = f[kDirection] ? unitVector(v.direction(*f[kDirection], "direction")) : directionOfAngle(n, 0.0);
        // Into the text's plane, unless it lies there already (within rounding, which
        // projecting again would only move). Repeated until it stays put, so that the
        // direction saved reads back as itself and a drawing does not drift per load.
        for (int step = 0; step < 4; ++step) {
            QvGeVector3d settled = m.direction;
            if (std::fabs(settled.dotProduct(n)) > 1e-15)
                settled = settled - n * settled.dotProduct(n);
            if (settled.isZeroLength())
                v.fail(f[kDirection] ? f[kDirection]->offset : offset, "\"direction\" must not stand on the text's plane");
            settled = unitVector(settled);
            const bool same = settled.x == m.direction.x && settled.y == m.direction.y && settled.z == m.direction.z;
            m.direction = settled;
            if (same)
                break;
        }
        if (f[kAttachment])
            m.attachment = static_cast<std::uint8_t>(v.integer(*f[kAttachment], "attachment", 1, 9));
        if (f[kWidth]) {
            m.width = v.number(*f[kWidth], "width");
            if (m.width < 0.0)
                v.fail(f[kWidth]->offset, "\"width\" must be 0 (no wrapping) or above");
        }
        if (f[kLineSpacingFactor]) {
            m.lineSpacingFactor = v.number(*f[kLineSpacingFactor], "lineSpacingFactor");
            if (!isLineSpacing(m.lineSpacingFactor))
                v.fail(f[kLineSpacingFactor]->offset, "\"lineSpacingFactor\" must be from 0.25 to 4");
        }
        break;
    }
    case EntityKind::RText: {
        RTextRecord& r = asRTextRecord(*rec);
        r.style = styleOr();
        r.contents = v.text(required(kContents), "contents");
        r.position = v.point(required(kPosition), "position");
        r.height = v.positive(required(kHeight), "height");
        if (f[kRotation])
            r.rotation = v.number(*f[kRotation], "rotation");
        break;
    }
    case EntityKind::BlockReference: {
        InsertRecord& b = asInsertRecord(*rec);
        b.block = nameRef(m_blocks, required(kBlock), "block", "blocks");
        b.position = v.point(required(kPosition), "position");
        if (f[kScale]) {
            const QvGePoint3d s = v.point(*f[kScale], "scale");
            if (s.x == 0.0 || s.y == 0.0 || s.z == 0.0)
                v.fail(f[kScale]->offset, "\"scale\" factors must not be 0");
            b.scale = QvGeVector3d(s.x, s.y, s.z);
        }
        if (f[kRotation])
            b.rotation = v.number(*f[kRotation], "rotation");
        // The attributes were read as the list went by (Listed); anything else there
        // is no list of entities.
        if (f[kAttributes] && f[kAttributes]->type != JsonToken::Listed)
            v.fail(f[kAttributes]->offset, "\"attributes\" must be an array of ATTRIB entities");
        break;
    }
    case EntityKind::Line: {
        LineRecord& l = asLineRecord(*rec);
        l.start = v.point(required(kStart), "start");
        l.end = v.point(required(kEnd), "end");
        break;
    }
    case EntityKind::Opaque: {
        OpaqueRecord& o = asOpaqueRecord(*rec);
        o.typeName = fromUtf8(typeName);
        o.closed = opaqueOutline(members, o.outline);
        break;
    }
    }
    *attributes = f[kAttributes];

    // The file's order is kept when it is not the host's own, or integers are to stay.
    std::uint8_t host[kFieldCount];
    const std::size_t hostCount = hostFieldOrder(*rec, host);
    std::size_t end = order.size();
    while (end >= 2 && static_cast<std::uint8_t>(order[end - 2]) == kExtraMember)
        end -= 2;
    bool hostOrder = !integersKept && end == 2 * hostCount;
    for (std::size_t i = 0; hostOrder && i < hostCount; ++i)
        hostOrder = static_cast<std::uint8_t>(order[2 * i]) == host[i];
    if (!hostOrder)
        extra.order = internMemberOrder(order);
    if (!extra.members.empty() || extra.order)
        rec->extra = std::make_shared<const ExtraFields>(std::move(extra));
    return rec;
}

}  // namespace qvsim
