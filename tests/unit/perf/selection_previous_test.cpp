// The previous selection is the members a selection completed with, whatever becomes of
// its set afterwards: kept with the set until the set changes or is freed, it answers
// what a copy made at the end of the selection answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "tests/support/host_fixture.h"

namespace {

class PreviousSelection : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("cmdline_selection.json");
        captureConsole();
    }
    void TearDown() override
    {
        qvsim::resetInput();
        HostFixture::TearDown();
    }

    // A set's members by handle, in order.
    static std::vector<std::uint64_t> handles(const SelectionSet ss)
    {
        std::vector<std::uint64_t> out;
        std::int32_t n = 0;
        EXPECT_EQ(qvedSSLength(ss, &n), ResultNormal);
        for (std::int32_t i = 0; i < n; ++i) {
            EntityName name = {0, 0};
            EXPECT_EQ(qvedSSName(ss, i, name), ResultNormal);
            const QvDbImpObject* r = qvsim::resolveEntityName(name);
            out.push_back(r ? r->handle : 0);
        }
        return out;
    }
    // What "P" selects now.
    static std::vector<std::uint64_t> previous()
    {
        SelectionSet ss = {0, 0};
        if (qvedSSGet(L"P", nullptr, nullptr, nullptr, ss) != ResultNormal)
            return {};
        std::vector<std::uint64_t> out = handles(ss);
        qvedSSFree(ss);
        return out;
    }
public:
    // Adds the entity with this handle to `ss` and answers what the add answers.
    int add(const char* handle, SelectionSet ss) const
    {
        EntityName name = {0, 0};
        EXPECT_EQ(qvdbGetXelName(name, idOf(handle)), Qvhx::eOk);
        return qvedSSAdd(name, ss, ss);
    }
    void erase(const char* handle) { db().setErased(*qvsim::resolveObjectId(idOf(handle)), true); }
};

// Each case completes a selection into `ss`, does something to the set or beside it,
// and says what the previous selection holds then, with the handles it began with.
struct AfterCase {
    const char* what;
    std::function<void(PreviousSelection&, SelectionSet ss)> then;
    // The previous selection from the set's members at completion; null: those members.
    std::function<std::vector<std::uint64_t>(const std::vector<std::uint64_t>&)> expected;
    bool freed;  // the case freed the set
};

TEST_F(PreviousSelection, IsWhatTheSelectionCompletedWith)
{
    const std::vector<AfterCase> cases = {
        {"nothing done", [](PreviousSelection&, SelectionSet) {}, nullptr, false},
        {"the set walked", [](PreviousSelection&, SelectionSet ss) { handles(ss); }, nullptr, false},
        {"a member added to the set",
         [](PreviousSelection& t, SelectionSet ss) {
             EXPECT_EQ(t.add("17", ss), ResultNormal);  // an attribute, in no selection of ALL
             EXPECT_EQ(handles(ss).back(), 0x17u);
         },
         nullptr, false},
        {"a member added twice to the set",
         [](PreviousSelection& t, SelectionSet ss) {
             EXPECT_EQ(t.add("12", ss), ResultNormal);
         },
         nullptr, false},
        {"the set freed",
         [](PreviousSelection&, SelectionSet ss) { EXPECT_EQ(qvedSSFree(ss), ResultNormal); }, nullptr, true},
        {"a member added, then the set freed",
         [](PreviousSelection& t, SelectionSet ss) {
             EXPECT_EQ(t.add("17", ss), ResultNormal);
             EXPECT_EQ(qvedSSFree(ss), ResultNormal);
         },
         nullptr, true},
        {"asked for, then a member added and the set freed",
         [](PreviousSelection& t, SelectionSet ss) {
             const std::vector<std::uint64_t> first = previous();
             EXPECT_FALSE(first.empty());
             EXPECT_EQ(t.add("17", ss), ResultNormal);
             EXPECT_EQ(qvedSSFree(ss), ResultNormal);
         },
         nullptr, true},
        {"another selection completed",
         [](PreviousSelection&, SelectionSet) {
             SelectionSet last = {0, 0};
             EXPECT_EQ(qvedSSGet(L"L", nullptr, nullptr, nullptr, last), ResultNormal);
             EXPECT_EQ(qvedSSFree(last), ResultNormal);
         },
         [](const std::vector<std::uint64_t>& all) { return std::vector<std::uint64_t>{all.back()}; }, false},
        {"a member erased",
         [](PreviousSelection& t, SelectionSet) {
             t.erase("12");
         },
         [](const std::vector<std::uint64_t>& all) {
             std::vector<std::uint64_t> live;
             for (std::uint64_t h : all)
                 if (h != 0x12)
                     live.push_back(h);
             return live;
         },
         false},
    };
    // A selection of everything, and one with a member removed at the prompt (its set
    // begins with the removed member waiting to be closed up).
    const std::vector<std::vector<std::wstring>> inputs = {{L"ALL", L""}, {L"ALL", L"R", L"H 10", L""}};
    for (const std::vector<std::wstring>& input : inputs) {
        for (const AfterCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (input.size() > 2 ? ", one removed at the prompt" : ""));
            loadFixture("cmdline_selection.json");
            for (const std::wstring& line : input)
                qvsim::pushInput(line);
            SelectionSet ss = {0, 0};
            ASSERT_EQ(qvedSSGet(nullptr, nullptr, nullptr, nullptr, ss), ResultNormal);
            const std::vector<std::uint64_t> completed = handles(ss);
            ASSERT_GT(completed.size(), 3u);
            c.then(*this, ss);
            EXPECT_EQ(previous(), c.expected ? c.expected(completed) : completed);
            if (!c.freed) {
                EXPECT_EQ(qvedSSFree(ss), ResultNormal);
            }
            EXPECT_EQ(previous(), c.expected ? c.expected(completed) : completed) << "once the set is freed";
        }
    }
}

}  // namespace
