// The working set both commands take, and JUSTIFYTEXT's loop over it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "crxapps/tklib/utility.h"
#include "crxapps/tscale/commands.h"
#include "hostsim/base/console.h"
#include "host/qvdb.h"
#include "host/qved.h"
#include "tscale_fixture.h"

namespace {

using tscale_test::count;

// Checks which objects selectTextObjects lets into the working set and how justifyTextObjects runs
// through it. The tests queue selection answers or build a set directly, then read members or
// justifications back from the drawing. A set obtained from a successful selection, or from
// makeSet, is released by the test with qvedSSFree.
class WorkingSet : public tscale_test::TscaleHost {
protected:
    // The handles of a set's members, in order.
    std::vector<std::wstring> members(const SelectionSet ss)
    {
        std::vector<std::wstring> out;
        std::int32_t n = 0;
        EXPECT_EQ(qvedSSLength(ss, &n), ResultNormal);
        for (std::int32_t i = 0; i < n; ++i) {
            EntityName name = {0, 0};
            QvDbObjectId objectId;
            EXPECT_EQ(qvedSSName(ss, i, name), ResultNormal);
            EXPECT_EQ(qvdbGetObjectId(objectId, name), Qvhx::eOk);
            QvDbObject* object = nullptr;
            EXPECT_EQ(qvdbOpenObject(object, objectId, QvDb::kForRead), Qvhx::eOk);
            // An object that won't open still adds an entry, so the list keeps the length and
            // order of the set.
            out.push_back(object ? object->handle() : L"?");
            if (object)
                object->close();
        }
        return out;
    }

    std::pair<int, int> justificationOf(const char* handle)
    {
        int h = -9, v = -9;
        EXPECT_TRUE(getTextJustification(id(handle), h, v)) << handle;
        return {h, v};
    }
};

// The attributes 308 and 309 take the place of 307 in the selection order, between 301 and 302.
TEST_F(WorkingSet, BlockReferencesGiveWayToTheirAttributes)
{
    // 307 carries two attributes; 30A has none and 30B is a line: neither can enter.
    input({L"H 301 307 30A 30B 302", L""});
    SelectionSet ss = {0, 0};
    ASSERT_TRUE(selectTextObjects(ss));
    EXPECT_EQ(members(ss), (std::vector<std::wstring>{L"301", L"308", L"309", L"302"}));
    qvedSSFree(ss);
    takeOutput();
}

TEST_F(WorkingSet, CancelOrNothingSelectedEndsWithNothingToFree)
{
    // The three dialogues are a cancel, an immediate Enter, and a line that is filtered out before
    // Enter.
    for (const std::vector<std::wstring>& answers : {std::vector<std::wstring>{L"^C"},
                                                     std::vector<std::wstring>{L""},
                                                     std::vector<std::wstring>{L"H 30B", L""}}) {
        input(answers);
        SelectionSet ss = {0, 0};
        EXPECT_FALSE(selectTextObjects(ss));
        EXPECT_EQ(count(takeOutput(), L"Error:"), 0);
    }
}

TEST_F(WorkingSet, ObjectsThatCannotBeOpenedAreLeftOut)
{
    // Held open for write elsewhere, the text cannot be read: it is skipped silently.
    QvDbObject* held = nullptr;
    ASSERT_EQ(qvdbOpenObject(held, id("301"), QvDb::kForWrite), Qvhx::eOk);
    input({L"H 301", L""});
    SelectionSet ss = {0, 0};
    const bool selected = selectTextObjects(ss);
    // Closed before the result is asserted, since a failing ASSERT would return with the text
    // still open.
    held->close();
    // Success with an empty set is possible here, and such a set still has to be freed.
    ASSERT_TRUE(selected);
    EXPECT_TRUE(members(ss).empty());
    qvedSSFree(ss);
    EXPECT_EQ(count(takeOutput(), L"Error:"), 0);
}

TEST_F(WorkingSet, JustifyGoesOnPastAnObjectThatCannotBeChanged)
{
    // 30F is on a locked layer.
    SelectionSet ss = {0, 0};
    // The locked text sits in the middle, so a change to 302 proves that the loop went on after
    // the failure.
    makeSet({"301", "30F", "302"}, ss);
    record->horzMode = 2;
    record->vertMode = 3;
    // The result is true although one of the three members could not be changed.
    EXPECT_TRUE(justifyTextObjects(record.get(), ss));
    EXPECT_EQ(justificationOf("301"), std::make_pair(2, 3));
    EXPECT_EQ(justificationOf("30F"), std::make_pair(0, 0));
    EXPECT_EQ(justificationOf("302"), std::make_pair(2, 3));

    record->horzMode = -1;
    record->vertMode = -1;
    EXPECT_FALSE(justifyTextObjects(record.get(), ss)) << "Existing changes nothing";
    EXPECT_EQ(justificationOf("301"), std::make_pair(2, 3));
    qvedSSFree(ss);
    takeOutput();
}

}  // namespace
