// Entities of kinds the host does not model, in a drawing made elsewhere: kept and
// written back unchanged, selected by ALL, window and crossing through the outline
// their geometry gives, refused by transforms, and drawn when they are lines.
#include <gtest/gtest.h>

#include <string>

#include "host/qvdb.h"
#include "hostsim/cmdline/selection_modes.h"
#include "hostsim/base/console.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/opaque_entity.h"
#include "hostsim/db/query.h"
#include "hostsim/docs/documents.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/render/render_svg.h"
#include "tests/support/host_fixture.h"

namespace {

// Loads one fixture drawing holding circles, arcs, polylines and a hatch beside ordinary texts,
// and follows these entities through the database, the object interface, saving, selection and SVG
// output. Tests name entities by handle: idOf turns a handle into an id for the calls under test,
// and handlesOf turns the ids that come back into text to compare. Geometry is checked through its
// effects, by which windows catch an entity and whether its type appears in the picture.
class OpaqueEntities : public qvtest::HostFixture {
protected:
    // Keeps the order of the ids, so comparisons with expected lists check order as well as
    // membership. Each id must belong to an object of the loaded drawing, since its record is read
    // directly.
    std::vector<std::string> handlesOf(const std::vector<QvDbObjectId>& ids)
    {
        std::vector<std::string> out;
        for (QvDbObjectId id : ids)
            out.push_back(qvsim::toUtf8(qvsim::handleText(qvsim::resolveObjectId(id)->handle)));
        return out;
    }
};

using Handles = std::vector<std::string>;

TEST_F(OpaqueEntities, AreKeptWithTheirHandleAndLayerAndWrittenBackUnchanged)
{
    qvsim::Database& db = loadFixture("tscale_elsewhere.json");
    // Seven are the six handles that the window around everything finds further down, plus the
    // hatch C4, which has no outline to find.
    EXPECT_EQ(qvsim::modelSpaceEntities(db).size(), 7u) << "ALL reaches every entity";
    const QvDbImpObject* hatch = db.findByHandle(0xC4);
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->kind, qvsim::EntityKind::Opaque);
    EXPECT_STREQ(qvsim::typeNameOf(*hatch), L"HATCH");
    EXPECT_EQ(hatch->layerName(), L"Walls");
    EXPECT_STREQ(qvsim::entityKindName(idOf("C3")), L"POLYLINE");

    // Through the interface: an entity of its own class, named by its type; its list
    // holds what every entity has; it cannot be moved.
    QvDbEntity* e = nullptr;
    // Opened for write so that the refusal of transformBy below comes from the kind of entity and
    // not from the way it was opened.
    ASSERT_EQ(qvdbOpenObject(e, idOf("C1"), QvDb::kForWrite), Qvhx::eOk);
    EXPECT_STREQ(e->isA()->name(), L"CIRCLE");
    EXPECT_TRUE(e->isKindOf(QvDbEntity::desc()));
    EXPECT_FALSE(e->isKindOf(QvDbText::desc()));
    EXPECT_EQ(e->transformBy(QvGeMatrix3d::translation(QvGeVector3d(1, 0, 0))), Qvhx::eNotApplicable);
    e->close();
    EntityName name;
    ASSERT_EQ(qvdbGetXelName(name, idOf("C1")), Qvhx::eOk);
    resbuf* list = qvdbEntGet(name);
    ASSERT_NE(list, nullptr);
    std::wstring type;
    // Group code 0 carries the entity's type. The text is copied into a wstring because the
    // comparison comes after the list, and the strings in it, have been released.
    for (resbuf* r = list; r; r = r->rbnext)
        if (r->restype == 0)
            type = r->resval.rstring;
    qvutRelRb(list);
    EXPECT_EQ(type, L"CIRCLE");

    // Saved: each comes back member for member as the file had it.
    std::string text, error;
    ASSERT_TRUE(qvsim::saveDrawingString(db, text, error)) << error;
    // The fragments are matched with their exact spacing and member order. C3 has its type after
    // its geometry, so a writer that put the type first or reformatted the numbers would fail.
    for (const char* kept :
         {R"("type": "CIRCLE",
   "handle": "C1",
   "layer": "Walls",
   "center": [30,30,0],
   "radius": 5,
   "lineweight": 0.25)",
          R"("handle": "C3",
   "layer": "Walls",
   "vertices": [[0,0,0],[100,0,0],[100,50,0],[0,50,0]],
   "closed": true,
   "type": "POLYLINE")",
          R"("pattern": "ANSI31",
   "loops": [{"edges":4}])"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    // A second load and save must reproduce the first saved text exactly, so repeated saving does
    // not let a drawing drift.
    std::unique_ptr<qvsim::Database> again;
    ASSERT_TRUE(qvsim::loadDrawingString(text, again, error)) << error;
    std::string twice;
    ASSERT_TRUE(qvsim::saveDrawingString(*again, twice, error)) << error;
    EXPECT_EQ(twice, text);
    expectNothingHeld();
}

TEST_F(OpaqueEntities, WindowAndCrossingGoByTheOutlineTheirGeometryGives)
{
    qvsim::Database& db = loadFixture("tscale_elsewhere.json");
    struct Case {
        const char* what;
        qvsim::Point2 a, b;
        bool crossing;
        Handles expected;
    };
    // Moving the window's left side from 24 to 26 cuts the circle, which begins at 25. The arc's
    // window would be too small for the full circle of radius 10, so the outline has to follow the
    // quarter itself. The polyline counts as its edges without its inside: a crossing at 40..50 by
    // 30..35 finds nothing, while one from 99 to 101 straddles the side at x = 100.
    const Case cases[] = {
        // The circle spans 25..35; the arc a quarter from (90,10) to (80,20).
        {"a window around the circle", {24, 24}, {36, 36}, false, {"C1"}},
        {"a window just inside the circle", {26, 24}, {36, 36}, false, {}},
        {"a crossing through the circle's edge", {34, 29}, {40, 31}, true, {"C1"}},
        {"a window around the quarter arc only", {79, 9}, {91, 21}, false, {"C2"}},
        {"a crossing inside the polyline, touching nothing", {40, 30}, {50, 35}, true, {}},
        {"a window around everything: the hatch has no outline", {-1, -1}, {101, 51}, false,
         {"A1", "A2", "C1", "C2", "C3", "C5"}},
        {"a crossing on the polyline's edge", {99, 20}, {101, 21}, true, {"C3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(handlesOf(qvsim::inWindow(db, c.a, c.b, c.crossing)), c.expected);
    }
    // The point (35,30) is the circle's centre (30,30) plus its radius 5 along x, so it lies on
    // the curve itself. The single id is wrapped in a list to suit handlesOf.
    EXPECT_EQ(handlesOf({qvsim::topmostAt(db, {35, 30}, 0.5)}), Handles{"C1"}) << "a pick on the circle";
}

TEST_F(OpaqueEntities, PicturesDrawLinesCirclesArcsAndPolylinesAndSkipTheRest)
{
    loadFixture("tscale_elsewhere.json");
    // The renderer takes a document and not a database, so the picture is made from the one
    // current after the fixture is loaded.
    const qvsim::Document* doc = qvsim::documentManager().current();
    ASSERT_NE(doc, nullptr);
    const std::string svg = qvsim::renderDrawingSvgText(*doc, qvsim::RenderOptions{});
    // The type names are searched for in the SVG text itself, so this shows that each kind left
    // output there, not that its shape is right.
    for (const char* drawn : {"CIRCLE", "ARC", "POLYLINE"})
        EXPECT_NE(svg.find(drawn), std::string::npos) << drawn;
    EXPECT_EQ(svg.find("HATCH"), std::string::npos);
}

}  // namespace
