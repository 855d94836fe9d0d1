// Checks of a drawing saved by an end-to-end case against the drawing the case began with.
//
//   tscale_e2e_check IN.json OUT.json CHECKS.txt
//
// One check a line; HANDLE... names entities of both drawings (attributes included):
//   same HANDLE...            every field as it was (an INSERT's attributes are checked
//                             on their own)
//   height VALUE HANDLE...    the text height is now VALUE (MTEXT: its textHeight)
//   scaled FACTOR HANDLE...   the text height is FACTOR times what it was
//   base PAIR HANDLE...       the point of justification PAIR is where it was; PAIR is
//                             Existing (each object's own) or a keyword such as TL
//   centre HANDLE...          the centre of the text's box is where it was
//   just PAIR HANDLE...       the justification is now PAIR (MTEXT: that pair's attachment)
// Text after '#' is a comment. Every failure is printed; the exit code is 1 if any.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "crxapps/tklib/utility.h"
#include "hostsim/docs/documents.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/files/drawing_file.h"
#include "host/qvdb.h"
#include "host/qved.h"

namespace {

// Holds each drawing in two forms: as JSON indexed by handle, for comparing stored fields, and as
// a document open in the host, for points and boxes that have to be measured. main loads all four
// before it reads a check, because the Checker methods rely on the indexes and document pointers
// being filled. Each line then goes through run, which splits off the kind and argument and calls
// one check method per handle. A failed check is printed and counted without stopping the rest,
// and the count decides the exit code.
constexpr double kTolerance = 1e-6;

// The numbers are compared directly with a text's horizontalMode and verticalMode, so they must
// stay the values the drawing file stores.
struct Pair {
    int horz;
    int vert;
};

// Existing has no modes of its own: its negative horz is the mark checkBase tests to choose each
// object's stored point over a named one.
const std::map<std::string, Pair> kPairs = {
    {"Existing", {-1, -1}}, {"Left", {0, 0}}, {"Center", {1, 0}}, {"Right", {2, 0}},
    {"Align", {3, 0}},      {"Middle", {4, 0}}, {"Fit", {5, 0}},  {"TL", {0, 3}},
    {"TC", {1, 3}},         {"TR", {2, 3}},   {"ML", {0, 2}},     {"MC", {1, 2}},
    {"MR", {2, 2}},         {"BL", {0, 1}},   {"BC", {1, 1}},     {"BR", {2, 1}},
};

// ---- the drawings as JSON -------------------------------------------------------------

struct JsonDrawing {
    rapidjson::Document doc;
    // Points into doc, so doc must stay alive and must not be parsed again or changed once index
    // has run.
    std::map<std::string, const rapidjson::Value*> byHandle;

    // Attributes get entries of their own beside their INSERT, which lets a check name them
    // directly. An entity without a handle is passed over, but its attributes are still visited.
    // If a handle occurs twice, the later one wins.
    void index(const rapidjson::Value& entities)
    {
        for (const auto& e : entities.GetArray()) {
            if (e.HasMember("handle") && e["handle"].IsString())
                byHandle[e["handle"].GetString()] = &e;
            if (e.HasMember("attributes") && e["attributes"].IsArray())
                index(e["attributes"]);
        }
    }

    // The drawing as the host holds it once loaded, written out again: the file a case
    // begins with may leave points for the host to settle (a centred text's position).
    bool load(const std::string& path)
    {
        std::unique_ptr<qvsim::Database> db;
        std::string error, text;
        // The order matters: db is filled by the load, and the save that dereferences it runs only
        // if the load succeeded.
        if (!qvsim::loadDrawingFile(path, db, error) || !qvsim::saveDrawingString(*db, text, error)) {
            std::cout << path << ": " << error << "\n";
            return false;
        }
        // This form of Parse copies the strings into doc, so the index stays valid after text is
        // gone.
        doc.Parse(text.c_str());
        if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("entities"))
            return false;
        index(doc["entities"]);
        // Entities inside block definitions share the same index, so a check can name them like
        // those of the drawing itself.
        if (doc.HasMember("blocks"))
            for (const auto& b : doc["blocks"].GetArray())
                index(b["entities"]);
        return true;
    }
};

bool nearlyEqual(double a, double b)
{
    // The margin is about absolute near zero and grows with the values: 1000 and 1000.001 are
    // equal, since 0.001 is below 1e-6 * 2001.001. A NaN fails the comparison, even against
    // another NaN, and textHeightOf depends on that.
    return std::fabs(a - b) <= kTolerance * (1.0 + std::fabs(a) + std::fabs(b));
}

// Field by field, numbers with a tolerance; `skipAttributes` leaves an INSERT's out.
bool sameValue(const rapidjson::Value& a, const rapidjson::Value& b, bool skipAttributes, std::string& where)
{
    // Numbers are settled before the types are looked at, so 5 written as an integer equals 5.0.
    if (a.IsNumber() && b.IsNumber()) {
        if (nearlyEqual(a.GetDouble(), b.GetDouble()))
            return true;
        where = std::to_string(a.GetDouble()) + " became " + std::to_string(b.GetDouble());
        return false;
    }
    // RapidJSON gives true and false different types, so a flipped flag ends here and is reported
    // as a changed type.
    if (a.GetType() != b.GetType()) {
        where = "changed its type";
        return false;
    }
    if (a.IsObject()) {
        for (auto m = a.MemberBegin(); m != a.MemberEnd(); ++m) {
            const std::string name = m->name.GetString();
            // The nested calls pass false, so the exemption covers just the outermost object.
            if (skipAttributes && name == "attributes")
                continue;
            if (!b.HasMember(m->name)) {
                where = name + " is missing";
                return false;
            }
            // Each level puts its field name in front on the way out, which builds a path such as
            // "position: 1.000000 became 2.000000". Array elements add no index.
            if (!sameValue(m->value, b[m->name], false, where)) {
                where = name + ": " + where;
                return false;
            }
        }
        // All of a's fields were found in b by now, so a different count means b gained some. The
        // count includes "attributes", so an INSERT that gains or loses that whole field fails
        // even when its contents are skipped.
        if (a.MemberCount() != b.MemberCount()) {
            where = "has other fields";
            return false;
        }
        return true;
    }
    if (a.IsArray()) {
        if (a.Size() != b.Size()) {
            where = "changed its length";
            return false;
        }
        for (rapidjson::SizeType i = 0; i < a.Size(); ++i)
            if (!sameValue(a[i], b[i], false, where))
                return false;
        return true;
    }
    // Strings, booleans and null are left here, and they must match exactly.
    if (a == b)
        return true;
    where = "changed";
    return false;
}

double textHeightOf(const rapidjson::Value& e)
{
    // textHeight goes first, so an entity that has both fields is judged by its text height. With
    // neither field the NaN makes any height check fail instead of passing by chance.
    if (e.HasMember("textHeight"))
        return e["textHeight"].GetDouble();
    return e.HasMember("height") ? e["height"].GetDouble() : NAN;
}

// The value must be an array of at least three numbers; RapidJSON asserts on anything else.
QvGePoint3d pointOf(const rapidjson::Value& v)
{
    return {v[0].GetDouble(), v[1].GetDouble(), v[2].GetDouble()};
}

// The point each object keeps when it is scaled about its own justification.
bool ownJustificationPoint(const rapidjson::Value& e, QvGePoint3d& p)
{
    const std::string type = e["type"].GetString();
    if (type == "MTEXT") {
        p = pointOf(e["location"]);
        return true;
    }
    if (!e.HasMember("horizontalMode"))
        return false;
    const int h = e["horizontalMode"].GetInt();
    const int v = e["verticalMode"].GetInt();
    // Left, Align and Fit on the baseline are held by position, the other pairs by alignmentPoint.
    // Center (1, 0) fails on h and TL (0, 3) fails on v, so both use alignmentPoint.
    const bool atPosition = v == 0 && (h == 0 || h == 3 || h == 5);
    p = pointOf(e[atPosition ? "position" : "alignmentPoint"]);
    return true;
}

// ---- the drawings through the host ----------------------------------------------------

struct HostDrawing {
    // Not owned here: load hands the document to the document manager and keeps this pointer to
    // it.
    qvsim::Document* document = nullptr;

    bool load(const std::string& path, std::string& error)
    {
        std::unique_ptr<qvsim::Database> db;
        if (!qvsim::loadDrawingFile(path, db, error))
            return false;
        document = qvsim::documentManager().add(std::make_unique<qvsim::Document>(std::move(db), path));
        return document != nullptr;
    }

    QvDbObjectId idOf(const std::string& handle)
    {
        // Leaves this drawing current for the host calls that follow. Callers therefore finish
        // measuring in one drawing before they ask the other for an id; fetching both ids first
        // would leave the wrong drawing current for the first measurement.
        qvsim::documentManager().setCurrent(document);
        std::uint64_t value = 0;
        // Widening character by character is enough for the plain digits and letters of a handle.
        // Text that does not parse and a handle the database does not hold both give the null id.
        if (!qvsim::parseHandle(std::wstring(handle.begin(), handle.end()), value))
            return QvDbObjectId::kNull;
        const QvDbImpObject* record = document->database().findByHandle(value);
        return record ? qvsim::objectIdOf(*record) : QvDbObjectId::kNull;
    }
};

// The box centre, from the host's own measures: the text box of a TEXT's entity list,
// a paragraph's laid-out size about its attachment point. World coordinates.
bool boxCentre(QvDbObjectId id, QvGePoint3d& centre)
{
    // Once the open succeeds, each path must reach the close at the end, so the branches below set
    // ok and do not return.
    QvDbObject* object = nullptr;
    if (qvdbOpenObject(object, id, QvDb::kForRead) != Qvhx::eOk)
        return false;
    bool ok = false;
    if (auto* mtext = object->isKindOf(QvDbMText::desc()) ? static_cast<QvDbMText*>(object) : nullptr) {
        QvGeVector3d d = mtext->direction();
        d.normalize();
        // Normal cross direction points up the page of the paragraph, at right angles to its
        // lines, whatever its rotation or plane.
        QvGeVector3d u = mtext->normal().crossProduct(d);
        u.normalize();
        const double w = mtext->actualWidth();
        const double h = mtext->actualHeight();
        // Attachments run 1 to 9 by rows from the top left, so this gives row 0 to 2 downwards and
        // col 0 to 2 rightwards. Attachment 1 moves half a height down and half a width right, 5
        // does not move, and 9 moves half a height up and half a width left.
        const int a = mtext->attachment() - 1;
        const int row = a / 3, col = a % 3;
        centre = mtext->location() + u * ((row - 1) * 0.5 * h) + d * ((1 - col) * 0.5 * w);
        ok = true;
    } else if (object->isKindOf(QvDbText::desc())) {
        EntityName name = {0, 0};
        resbuf* list = qvdbGetXelName(name, id) == Qvhx::eOk ? qvdbEntGet(name) : nullptr;
        QvGePoint3d lowerLeft, upperRight;
        if (list && qvedTextBox(list, lowerLeft, upperRight) == ResultNormal) {
            // The box is measured relative to the text's start point and without its rotation, so
            // its middle still has to be turned and moved.
            QvGePoint3d local((lowerLeft.x + upperRight.x) / 2, (lowerLeft.y + upperRight.y) / 2, lowerLeft.z);
            double rotation = 0.0;
            QvGePoint3d start;
            for (const resbuf* n = list; n; n = n->rbnext) {
                // Group 50 is the rotation and group 10 the start point in an entity list.
                if (n->restype == 50)
                    rotation = n->resval.rreal;
                if (n->restype == 10)
                    start = {n->resval.rpoint[0], n->resval.rpoint[1], n->resval.rpoint[2]};
            }
            // Turn first, then move: a box from (0, 0) to (10, 2.5) has its middle at (5, 1.25);
            // turned by 90 degrees that is (-1.25, 5), and with a start of (5, 5) the centre is
            // (3.75, 10).
            local.rotateBy(rotation, QvGeVector3d::kZAxis);
            QvGePoint3d own = start + local.asVector();
            // The entity name stands for the entity's own coordinate system and the short 0 below
            // for the world, so a text in a tilted plane is converted as well.
            resbuf from{};
            from.restype = TypeEntityName;
            from.resval.rlname[0] = name[0];
            from.resval.rlname[1] = name[1];
            resbuf to{};
            to.restype = TypeShort;
            to.resval.rint = 0;
            ok = qvedTrans(own, &from, &to, 0, centre) == ResultNormal;
        }
        // The list belongs to this function and is released whether or not the box could be
        // measured.
        qvutRelRb(list);
    }
    object->close();
    return ok;
}

bool namedJustificationPoint(QvDbObjectId id, Pair pair, QvGePoint3d& p)
{
    return qvtkGetJustPoint(id, pair.horz, pair.vert, p, true);
}

std::string text(const QvGePoint3d& p)
{
    char buffer[128];
    // snprintf cuts very long numbers to fit and still terminates the text.
    std::snprintf(buffer, sizeof buffer, "(%.6f, %.6f, %.6f)", p.x, p.y, p.z);
    return buffer;
}

bool samePoint(const QvGePoint3d& a, const QvGePoint3d& b)
{
    return nearlyEqual(a.x, b.x) && nearlyEqual(a.y, b.y) && nearlyEqual(a.z, b.z);
}

// ---- the checks -------------------------------------------------------------------------

struct Checker {
    JsonDrawing jsonBefore, jsonAfter;
    HostDrawing hostBefore, hostAfter;
    int failures = 0;
    int lineNumber = 0;

    void failure(const std::string& handle, const std::string& what)
    {
        std::cout << "checks line " << lineNumber << ", entity " << handle << ": " << what << "\n";
        ++failures;
    }

    // before and after are set only when this answers true. Callers declare them without a value,
    // so they must stop on false.
    bool entities(const std::string& handle, const rapidjson::Value*& before, const rapidjson::Value*& after)
    {
        auto b = jsonBefore.byHandle.find(handle);
        auto a = jsonAfter.byHandle.find(handle);
        if (b == jsonBefore.byHandle.end() || a == jsonAfter.byHandle.end()) {
            failure(handle, "not in both drawings");
            return false;
        }
        before = b->second;
        after = a->second;
        return true;
    }

    void checkSame(const std::string& h)
    {
        const rapidjson::Value *before, *after;
        std::string where;
        if (entities(h, before, after) && !sameValue(*before, *after, true, where))
            failure(h, "changed: " + where);
    }

    void checkHeight(const std::string& h, double expected, bool relative)
    {
        const rapidjson::Value *before, *after;
        if (!entities(h, before, after))
            return;
        // With FACTOR 2 and an old height of 2.5 the new one must be 5; an absolute check ignores
        // the old height.
        const double want = relative ? expected * textHeightOf(*before) : expected;
        const double got = textHeightOf(*after);
        if (!nearlyEqual(want, got))
            failure(h, "height " + std::to_string(got) + ", expected " + std::to_string(want));
    }

    void checkJust(const std::string& h, Pair pair)
    {
        const rapidjson::Value *before, *after;
        if (!entities(h, before, after))
            return;
        // The attachment field tells a paragraph from a text. A paragraph has no mode pair, so the
        // wanted pair is first translated to an attachment number.
        if (after->HasMember("attachment")) {
            int attachment = 0;
            if (!qvtkTextJustToMtextJust(pair.horz, pair.vert, attachment) ||
                (*after)["attachment"].GetInt() != attachment)
                failure(h, "attachment " + std::to_string((*after)["attachment"].GetInt()));
            return;
        }
        const int gh = (*after)["horizontalMode"].GetInt(), gv = (*after)["verticalMode"].GetInt();
        if (gh != pair.horz || gv != pair.vert)
            failure(h, "justification (" + std::to_string(gh) + ", " + std::to_string(gv) + ")");
    }

    void checkBase(const std::string& h, Pair pair)
    {
        const rapidjson::Value *before, *after;
        if (!entities(h, before, after))
            return;
        QvGePoint3d a, b;
        bool ok;
        // Existing reads the stored point of each drawing under the justification it has there. A
        // named pair is measured by the host in both drawings, so it can be compared even when
        // neither object is justified that way.
        if (pair.horz < 0)
            ok = ownJustificationPoint(*before, a) && ownJustificationPoint(*after, b);
        else
            ok = namedJustificationPoint(hostBefore.idOf(h), pair, a) &&
                 namedJustificationPoint(hostAfter.idOf(h), pair, b);
        if (!ok)
            failure(h, "no base point");
        else if (!samePoint(a, b))
            failure(h, "base point moved from " + text(a) + " to " + text(b));
    }

    void checkCentre(const std::string& h)
    {
        QvGePoint3d a, b;
        if (!boxCentre(hostBefore.idOf(h), a) || !boxCentre(hostAfter.idOf(h), b))
            failure(h, "no box centre");
        else if (!samePoint(a, b))
            failure(h, "box centre moved from " + text(a) + " to " + text(b));
    }

    void run(const std::string& line)
    {
        // Without a '#', find answers npos and substr keeps the whole line.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string kind;
        if (!(words >> kind))
            return;
        std::string argument;
        // Kinds not listed here take no argument, so their first word is already a handle. A
        // missing argument swallows the first handle, and a line left with none is reported below.
        if (kind == "height" || kind == "scaled" || kind == "base" || kind == "just")
            words >> argument;
        std::vector<std::string> handles;
        for (std::string h; words >> h;)
            handles.push_back(h);
        if (handles.empty()) {
            failure("-", "no entity named");
            return;
        }
        auto pair = kPairs.find(argument);
        for (const std::string& h : handles) {
            if (kind == "same")
                checkSame(h);
            else if (kind == "height" || kind == "scaled")
                checkHeight(h, std::atof(argument.c_str()), kind == "scaled");
            else if ((kind == "base" || kind == "just") && pair == kPairs.end())
                failure(h, "no justification named " + argument);
            else if (kind == "base")
                checkBase(h, pair->second);
            else if (kind == "just")
                checkJust(h, pair->second);
            else if (kind == "centre")
                checkCentre(h);
            else
                failure(h, "unknown check " + kind);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: tscale_e2e_check IN.json OUT.json CHECKS.txt\n";
        return 2;
    }
    Checker checker;
    std::string error;
    if (!checker.jsonBefore.load(argv[1]) || !checker.jsonAfter.load(argv[2]))
        return 1;
    if (!checker.hostBefore.load(argv[1], error) || !checker.hostAfter.load(argv[2], error)) {
        std::cout << "the host cannot open a drawing: " << error << "\n";
        return 1;
    }
    std::ifstream checks(argv[3]);
    for (std::string line; std::getline(checks, line);) {
        // Counted before the line runs and for blank lines too, so messages show the number an
        // editor shows.
        ++checker.lineNumber;
        checker.run(line);
    }
    return checker.failures == 0 ? 0 : 1;
}
