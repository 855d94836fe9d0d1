// The host's geometry services on entity lists and coordinate systems: qvedTextBox
// and qvedTrans.
#include <cmath>

#include "host/qved.h"
#include "hostsim/app/documents.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/geometry/coords.h"

namespace qvsim {

namespace {

// The first node with the code wins, so a repeated group's later values are ignored; an empty list
// or an absent code gives null, which callers take as "use the default" or as an error.
const resbuf* findGroup(const resbuf* list, short code)
{
    for (const resbuf* n = list; n; n = n->rbnext)
        if (n->restype == code)
            return n;
    return nullptr;
}

// The default height of a text list without group 40: the drawing's text size.
double defaultTextHeight(const Database* db)
{
    if (db) {
        // The lower-case key is tried first, so it decides when both spellings are stored.
        auto it = db->sysvars.find(L"textsize");
        if (it == db->sysvars.end())
            it = db->sysvars.find(L"TEXTSIZE");
        if (it != db->sysvars.end()) {
            // A value that is zero, negative or of another type falls through to 2.5, so the
            // height answered here is above zero.
            if (const double* d = std::get_if<double>(&it->second); d && *d > 0.0)
                return *d;
            if (const std::int64_t* i = std::get_if<std::int64_t>(&it->second); i && *i > 0)
                return static_cast<double>(*i);
        }
    }
    return 2.5;
}

// The matrix from a coordinate system named by a node to world; false for a node that
// names none.
bool toWorldMatrix(const resbuf* node, QvGeMatrix3d& m)
{
    if (!node)
        return false;
    if (node->restype == TypeShort || node->restype == TypeLong) {
        // The node's type tells which member of the value union was filled, so each type is read
        // through its own.
        const int code = node->restype == TypeShort ? node->resval.rint : node->resval.rlong;
        if (code == 0) {
            m.setToIdentity();
            return true;
        }
        if (code == 1) {
            const Database* db = currentDatabase();
            // With no current drawing, a default-constructed Ucs stands in, so code 1 still
            // succeeds.
            m = ucsToWorld(db ? db->ucs() : Ucs{});
            return true;
        }
        return false;
    }
    if (node->restype == TypeEntityName || node->restype == -1) {
        const QvDbImpObject* r = resolveEntityName(node->resval.rlname);
        if (!r || r->erased)
            return false;
        // Only the entity's normal shapes the matrix; its position plays no part.
        m = entityToWorld(r->normal);
        return true;
    }
    return false;
}

}  // namespace

}  // namespace qvsim

int qvedTextBox(const resbuf* entity, QvGePoint3d& lowerLeft, QvGePoint3d& upperRight)
{
    using namespace qvsim;
    const resbuf* type = findGroup(entity, 0);
    // A list without group 0 is accepted and measured as text; only a kind that is named and is
    // none of these three is refused.
    if (type && type->resval.rstring) {
        const std::wstring_view kind = type->resval.rstring;
        if (kind != L"TEXT" && kind != L"ATTDEF" && kind != L"ATTRIB")
            return ResultError;
    }
    const resbuf* text = findGroup(entity, 1);
    if (!text || !text->resval.rstring)
        return ResultError;

    const Database* db = currentDatabase();
    const resbuf* styleNode = findGroup(entity, 7);
    const std::wstring_view styleName =
        styleNode && styleNode->resval.rstring ? std::wstring_view(styleNode->resval.rstring) : L"Standard";
    const TextStyle* style = nullptr;
    if (db) {
        const int i = db->findStyle(styleName);
        // An unknown style is no error: its name still goes to the measuring, with width factor 1
        // and oblique 0 unless the list gives them.
        style = i >= 0 ? &db->styles()[static_cast<std::size_t>(i)] : nullptr;
    }

    LineSpec spec;
    spec.style = style ? style->name : internName(styleName);
    spec.text = text->resval.rstring;
    const resbuf* h = findGroup(entity, 40);
    TextLineStyle& line = spec.line;
    line.height = h ? h->resval.rreal : defaultTextHeight(db);
    const resbuf* wf = findGroup(entity, 41);
    line.widthFactor = wf ? wf->resval.rreal : (style ? style->widthFactor : 1.0);
    const resbuf* ob = findGroup(entity, 51);
    line.oblique = ob ? ob->resval.rreal : (style ? style->oblique : 0.0);
    if (const resbuf* flags = findGroup(entity, 71)) {
        // Group 71 holds bits: 2 sets mirrorX, 4 sets mirrorY, and 6 sets both.
        line.mirrorX = (flags->resval.rint & 2) != 0;
        line.mirrorY = (flags->resval.rint & 4) != 0;
    }
    // Written as !(x > 0) so that NaN fails too. An explicit height of 0 is refused here, not
    // replaced by the default.
    if (!(line.height > 0.0) || !std::isfinite(line.height) || !(line.widthFactor > 0.0) ||
        !std::isfinite(line.widthFactor) || !std::isfinite(line.oblique))
        return ResultError;

    const TextLineBox box = measureLine(spec, db);
    // The list's insertion point and rotation are never read, so the corners are relative to the
    // text itself.
    lowerLeft = QvGePoint3d(box.xMin, box.yMin, 0.0);
    upperRight = QvGePoint3d(box.xMax, box.yMax, 0.0);
    return ResultNormal;
}

int qvedTrans(const QvGePoint3d& point, const resbuf* from, const resbuf* to, int displacement,
              QvGePoint3d& result)
{
    QvGeMatrix3d fromToWorld, toToWorld;
    if (!qvsim::toWorldMatrix(from, fromToWorld) || !qvsim::toWorldMatrix(to, toToWorld))
        return ResultError;
    // Applied right to left: first into world, then out to the target system.
    const QvGeMatrix3d m = toToWorld.inverse() * fromToWorld;
    if (displacement) {
        // A vector takes only the matrix's linear part. Where m just moves by (10,0,0),
        // displacement (1,2,0) stays (1,2,0), while point (1,2,0) becomes (11,2,0).
        QvGeVector3d v(point.x, point.y, point.z);
        v.transformBy(m);
        result = QvGePoint3d(v.x, v.y, v.z);
    } else {
        // transformBy changes its object in place, so a copy of the const input is transformed.
        QvGePoint3d p = point;
        result = p.transformBy(m);
    }
    return ResultNormal;
}
