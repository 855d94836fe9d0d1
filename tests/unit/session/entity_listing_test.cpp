// What LIST shows of an object: the keyword names of justifications, and each kind's
// properties with its points in the current UCS.
#include <gtest/gtest.h>

#include <cstring>

#include "hostsim/app/entity_listing.h"
#include "hostsim/base/console.h"
#include "hostsim/db/database.h"
#include "tests/support/host_fixture.h"

namespace {

// Both lookups answer "?" for a code they have no name for, so the tables mix valid codes with
// ones just outside the range.
TEST(EntityListing, JustificationsByTheirKeywordNames)
{
    struct Case {
        int horz, vert;
        const wchar_t* name;
    };
    // Horizontals 3 to 5 are named here with vertical 0 alone: {3, 0} is Align, but {3, 1} has no
    // name. A negative or too large code must give "?" as well.
    const Case cases[] = {
        {0, 0, L"Left"}, {1, 0, L"Center"}, {2, 0, L"Right"}, {3, 0, L"Align"}, {4, 0, L"Middle"},
        {5, 0, L"Fit"},  {0, 3, L"TL"},     {1, 3, L"TC"},    {2, 3, L"TR"},    {0, 2, L"ML"},
        {1, 2, L"MC"},   {2, 2, L"MR"},     {0, 1, L"BL"},    {1, 1, L"BC"},    {2, 1, L"BR"},
        {3, 1, L"?"},    {6, 0, L"?"},      {0, 4, L"?"},     {-1, 0, L"?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvsim::justificationName(c.horz, c.vert), c.name) << c.horz << "," << c.vert;
    // The index is the attachment number itself, so slots 0 and 10 lie just outside the valid 1 to
    // 9. The loop's bound must follow if the array grows.
    const wchar_t* const attachments[] = {L"?", L"TL", L"TC", L"TR", L"ML", L"MC", L"MR", L"BL", L"BC", L"BR", L"?"};
    for (int a = 0; a <= 10; ++a)
        EXPECT_EQ(qvsim::attachmentName(a), attachments[a]) << a;
}

class Listing : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
    // The checks are EXPECTs because gtest's ASSERT macros need a function that returns void. The
    // test therefore runs on after a missing handle, and the null is tested again before
    // describeEntity gets a reference.
    std::wstring listed(const char* handle)
    {
        std::uint64_t h = 0;
        EXPECT_TRUE(qvsim::parseHandle(std::wstring(handle, handle + std::strlen(handle)), h));
        const QvDbImpObject* r = db().findByHandle(h);
        EXPECT_NE(r, nullptr) << handle;
        return r ? qvsim::describeEntity(db(), *r) : std::wstring();
    }
};

TEST_F(Listing, EachKindShowsItsPropertiesWithPointsInTheUcs)
{
    // With the origin at x 10, a point listed at x 40 is stored at x 50. A listing that ignored
    // the UCS would miss every point below.
    qvsim::Ucs moved;
    moved.origin = QvGePoint3d(10, 0, 0);
    db().setUcs(moved);
    struct Case {
        const char* handle;
        std::vector<std::wstring> shows;
    };
    // The leading line break and spaces in some strings pin the nesting: an ATTRIB sits two spaces
    // under its INSERT and its properties four.
    const Case cases[] = {
        {"1B", {L"TEXT  handle 1B  layer NOTES  style Standard", L"text \"Centered\"", L"height 2.5000",
                L"justification MC", L"alignment point 40.0000,20.0000,0.0000"}},
        {"1D", {L"style Narrow", L"justification Fit"}},
        {"30", {L"MTEXT  handle 30  layer NOTES", L"justification MC", L"location 90.0000,100.0000,0.0000",
                L"width 40.0000"}},
        {"31", {L"annotative", L"justification TL"}},
        {"50", {L"INSERT  handle 50  layer 0", L"block TAG", L"position 190.0000,0.0000,0.0000",
                L"\n  ATTRIB  handle 51", L"\n    text \"42\"", L"\n  ATTRIB  handle 52", L"\n    justification Right"}},
        {"60", {L"LINE  handle 60  layer 0", L"from -10.0000,-10.0000,0.0000  to 90.0000,-10.0000,0.0000"}},
    };
    for (const Case& c : cases) {
        const std::wstring text = listed(c.handle);
        for (const std::wstring& s : c.shows)
            EXPECT_NE(text.find(s), std::wstring::npos) << c.handle << ": no \"" << qvsim::toUtf8(s) << "\" in\n"
                                                        << qvsim::toUtf8(text);
        EXPECT_NE(text.front(), L'\n') << c.handle;
        EXPECT_NE(text.back(), L'\n') << c.handle;
    }
}

}  // namespace
