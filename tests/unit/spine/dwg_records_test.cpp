// Per-drawing records kept in step with the host's documents.
#include <gtest/gtest.h>

#include "crxapps/tscale/dwg_data.h"
#include "hostsim/docs/documents.h"
#include "tests/support/host_fixture.h"

namespace {

class DwgRecords : public qvtest::HostFixture {};

int recordCount(const baseAppData& app)
{
    int n = 0;
    for (baseDwgData* r = app.head; r; r = r->next)
        ++n;
    return n;
}

}  // namespace

TEST_F(DwgRecords, FollowDocumentsAndKeepSettingsApart)
{
    setSysvar(L"textsize", 2.5);
    QvApDocument* first = qvsim::currentDocument();  // open before the records' owner exists
    AppData app;
    EXPECT_EQ(recordCount(app), 0) << "no record is made at construction";

    // A drawing open before: its record is made on first lookup, from its textsize.
    auto* a = static_cast<DwgData*>(app.findOrCreateDwgData(first));
    ASSERT_NE(a, nullptr);
    EXPECT_DOUBLE_EQ(a->height, 2.5);
    EXPECT_EQ(a->horzMode, -1);
    EXPECT_EQ(a->vertMode, -1);
    EXPECT_EQ(a->scaleMode, 1);
    EXPECT_DOUBLE_EQ(a->scaleFactor, 2.0);
    EXPECT_TRUE(a->useTextExtents);
    a->horzMode = 2;
    a->vertMode = 3;

    // A new drawing gets its record when announced, and it becomes current.
    QvApDocument* second = newDocument();
    ASSERT_EQ(recordCount(app), 2);
    ASSERT_NE(app.current, nullptr);
    EXPECT_EQ(app.current->document, second);
    auto* b = static_cast<DwgData*>(app.findOrCreateDwgData(second));
    EXPECT_EQ(recordCount(app), 2) << "the first lookup finds the announced record";
    EXPECT_EQ(b->horzMode, -1) << "settings of A are not seen in B";

    // Switching back finds A unchanged.
    auto* again = static_cast<DwgData*>(app.findOrCreateDwgData(first));
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->horzMode, 2);

    // Closing the drawing whose record is not the head relinks and resets current.
    QvApDocument* third = newDocument();
    ASSERT_EQ(recordCount(app), 3);
    app.findOrCreateDwgData(first);
    closeDocument(second);
    EXPECT_EQ(recordCount(app), 2);
    EXPECT_EQ(app.current, app.head);
    EXPECT_EQ(app.head->document, third);
    EXPECT_EQ(app.head->next->document, first);

    // A drawing that never had a record changes nothing when it closes.
    app.destroyAll();
    EXPECT_TRUE(app.destroyed);
    EXPECT_EQ(app.head, nullptr);
    EXPECT_EQ(app.current, nullptr);
    closeDocument(third);  // the reactor is gone: nothing is told
    app.destroyAll();      // a second teardown does nothing
}

TEST_F(DwgRecords, CreateAllVisitsEveryOpenDocument)
{
    newDocument();
    QvApDocument* last = newDocument();
    AppData app;
    app.createAllDwgData();
    EXPECT_EQ(recordCount(app), qvDocManagerPtr()->documentCount());
    ASSERT_NE(app.current, nullptr);
    EXPECT_EQ(app.current->document, last);
}
