// Outlines of entities of kinds the host does not model, from their file members.
#include "hostsim/files/opaque_outline.h"

#include <cmath>

#include <rapidjson/document.h>

#include "hostsim/db/transforms.h"
#include "hostsim/files/json_numbers.h"

namespace qvsim {

namespace {

// Segments of a full circle: close enough to pick and to draw at any zoom of a plan.
constexpr int kCircleSegments = 72;

// The first member with the key wins. Null means absent, which the readers below accept and answer
// with false.
const JsonToken* member(const std::vector<JsonMember>& members, std::string_view key)
{
    for (const JsonMember& m : members)
        if (m.key == key)
            return &m.value;
    return nullptr;
}

// Writes out only on success, so a caller's default survives a missing, mistyped or too large
// number.
bool finiteNumber(const JsonToken* v, double& out)
{
    JsonNumber n;
    if (!v || v->type != JsonToken::Number || readJsonNumber(v->text, n) != NumberRead::Ok || !std::isfinite(n.value))
        return false;
    out = n.value;
    return true;
}

// The point is gathered in a local array first, so a bad third coordinate leaves out untouched.
bool finitePoint(const JsonToken* v, QvGePoint3d& out)
{
    if (!v || v->type != JsonToken::Numbers || v->count != 3)
        return false;
    double c[3];
    for (int i = 0; i < 3; ++i) {
        JsonNumber n;
        if (readJsonNumber(v->item[i], n) != NumberRead::Ok || !std::isfinite(n.value))
            return false;
        c[i] = n.value;
    }
    out = {c[0], c[1], c[2]};
    return true;
}

// An array of points, kept as its JSON text: parsed here, a small value on its own.
bool pointList(const JsonToken* v, std::vector<QvGePoint3d>& out)
{
    if (!v || v->type != JsonToken::Raw)
        return false;
    rapidjson::Document doc;
    if (doc.Parse(v->raw.c_str()).HasParseError() || !doc.IsArray())
        return false;
    for (const auto& p : doc.GetArray()) {
        if (!p.IsArray() || p.Size() != 3 || !p[0].IsNumber() || !p[1].IsNumber() || !p[2].IsNumber())
            return false;
        const QvGePoint3d q(p[0].GetDouble(), p[1].GetDouble(), p[2].GetDouble());
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
            return false;
        // Points go straight into out, so a bad later entry, or a list of one point, returns false
        // with points left behind; the caller has to clear them.
        out.push_back(q);
    }
    return out.size() >= 2;
}

}  // namespace

// The result tells whether the outline is closed, not whether one was found: an empty out means
// none was. Vertices are tried first, then center with radius, then start with end.
bool opaqueOutline(const std::vector<JsonMember>& members, std::vector<QvGePoint3d>& out)
{
    out.clear();
    if (pointList(member(members, "vertices"), out)) {
        const JsonToken* closed = member(members, "closed");
        return closed && closed->type == JsonToken::Bool && closed->flag;
    }
    out.clear();
    QvGePoint3d center;
    double radius = 0.0;
    if (finitePoint(member(members, "center"), center) && finiteNumber(member(members, "radius"), radius) &&
        radius > 0.0) {
        // The normal falls back to +Z when it is absent, malformed or of zero length.
        QvGePoint3d n(0.0, 0.0, 1.0);
        if (QvGePoint3d given; finitePoint(member(members, "normal"), given) &&
                               QvGeVector3d(given.x, given.y, given.z).length() > 0.0)
            n = given;
        const QvGeVector3d normal(n.x, n.y, n.z);
        double start = 0.0, end = 0.0;
        // An arc needs both angles. With startAngle alone the shape is a full circle whose points
        // begin at that angle.
        const bool arc = finiteNumber(member(members, "startAngle"), start) &&
                         finiteNumber(member(members, "endAngle"), end);
        const double twoPi = 2.0 * std::acos(-1.0);
        double sweep = twoPi;
        if (arc) {
            // Brings the sweep into (0, 2π], running from start up to end. From 3π/2 to π/2, fmod
            // gives -π and the sweep becomes π. Equal angles give a full turn, still returned as
            // open.
            sweep = std::fmod(end - start, twoPi);
            if (sweep <= 0.0)
                sweep += twoPi;
        }
        // Segments shrink in number with the sweep: a quarter turn from 0 takes 72 / 4 = 18
        // segments and 19 points. The minimum of two keeps a midpoint on a very short arc.
        const int segments = std::max(2, static_cast<int>(std::ceil(kCircleSegments * sweep / twoPi)));
        for (int i = 0; i <= segments; ++i) {
            if (!arc && i == segments)
                break;  // a circle closes on its first point
            const QvGeVector3d d = directionOfAngle(normal, start + sweep * i / segments);
            out.push_back(center + d * radius);
        }
        return !arc;
    }
    QvGePoint3d a, b;
    // A plain segment is open, and so shares the false below with the case where nothing was
    // recognised.
    if (finitePoint(member(members, "start"), a) && finitePoint(member(members, "end"), b))
        out = {a, b};
    return false;
}

}  // namespace qvsim
