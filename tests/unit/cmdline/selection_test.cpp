// qvedSSGet over one fixture drawing: modes and filters as tables, the "found" lines,
// locked layers, cancel and empty selections; the set calls themselves.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cmdline_fixture.h"
#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/base/accounting.h"

namespace {

using cmdtest::CmdlineTest;

// Runs qvedSSGet on one fixture drawing and compares the handles of the resulting set, in set
// order, with the expected ones. Answers are queued first, the call reads them until an Enter
// closes the selection, and the set is then read back and freed by the test. Tables cover the
// modes and the filters; single tests cover previous selections, cancel, the UCS, malformed
// filters and the set calls. Several tests also check that the count of live sets returns to zero,
// so a set left unfreed there shows up.
class Selection : public CmdlineTest {
protected:
    void SetUp() override
    {
        CmdlineTest::SetUp();
        openFixture("cmdline_selection.json");
    }

    // The handles of a set's members, in set order.
    static std::vector<std::wstring> handles(const SelectionSet ss)
    {
        std::vector<std::wstring> out;
        std::int32_t n = 0;
        EXPECT_EQ(qvedSSLength(ss, &n), ResultNormal);
        for (std::int32_t i = 0; i < n; ++i) {
            EntityName name;
            EXPECT_EQ(qvedSSName(ss, i, name), ResultNormal);
            QvDbObjectId id;
            EXPECT_EQ(qvdbGetObjectId(id, name), Qvhx::eOk);
            QvDbObject* obj = nullptr;
            // A member that cannot be opened is left out, which makes the list shorter than
            // expected and fails the comparison.
            if (qvdbOpenObject(obj, id, QvDb::kForRead) == Qvhx::eOk) {
                out.push_back(obj->handle());
                obj->close();
            }
        }
        return out;
    }

    // Queues the pieces between the '|' signs as separate answers, empty ones included. It adds no
    // closing Enter; the caller does that.
    static void splitInto(const std::wstring& all)
    {
        std::size_t start = 0;
        for (;;) {
            const auto bar = all.find(L'|', start);
            qvsim::pushInput(all.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
            if (bar == std::wstring::npos)
                return;
            start = bar + 1;
        }
    }
};

// The module's own filter: texts, paragraphs, attribute definitions and block
// references that carry attributes.
resbuf* textFilter()
{
    // Pairs of group code and value, closed by TypeNone; code -4 carries the grouping operators.
    // The inner AND ties INSERT to group 66 = 1, so a reference without attributes fails the
    // filter. The caller releases the list.
    return qvutBuildList(-4, L"<OR", TypeDxf0, L"ATTDEF", TypeDxf0, L"TEXT", TypeDxf0, L"MTEXT", -4, L"<AND",
                         TypeDxf0, L"INSERT", 66, 1, -4, L"AND>", -4, L"OR>", TypeNone);
}

struct ModeCase {
    const wchar_t* input;  // answers separated by '|'; the selection's closing Enter is added
    const wchar_t* mode;
    std::vector<std::wstring> expected;  // handles in set order; empty: ResultError
    const char* transcriptPart;          // must appear, or null
};

class SelectionModes : public Selection, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SelectionModes, Table)
{
    const ModeCase& c = GetParam();
    // The rows with an empty input use modes that select without prompting. Queuing the closing
    // Enter for them would leave it unread and fail the fixture's TearDown.
    if (*c.input) {
        splitInto(c.input);
        qvsim::pushInput(L"");
    }
    SelectionSet ss = {0, 0};
    const int r = qvedSSGet(c.mode, nullptr, nullptr, nullptr, ss);
    // A selection that ends up empty is reported as ResultError and leaves no set to free, which
    // the count at the end confirms.
    if (c.expected.empty()) {
        EXPECT_EQ(r, ResultError) << out();
    } else {
        ASSERT_EQ(r, ResultNormal) << out();
        EXPECT_EQ(handles(ss), c.expected) << out();
        EXPECT_EQ(qvedSSFree(ss), ResultNormal);
    }
    if (c.transcriptPart) {
        EXPECT_NE(out().find(c.transcriptPart), std::string::npos) << out();
    }
    EXPECT_EQ(qvsim::accounting().selectionSets, 0);
}

using H = std::vector<std::wstring>;
// The nine objects that ALL finds, in drawing order. Handle 17 is missing because an attribute is
// not selected apart from its reference.
const H kAll = {L"10", L"11", L"12", L"13", L"14", L"15", L"16", L"18", L"19"};

// Rows with H list handles in the order typed, so "H 16 10" gives 16 before 10. W takes what lies
// wholly inside and C also what it touches, and the two corners may come in either order. R
// switches to removing and A back to adding: "ALL|R|1,1|21,1" goes from 9 to 7, and
// "1,1|R|1,1|A|21,1" keeps only 11. With "_:L:C" the 9 found drop to 8, since 11 is on a locked
// layer.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionModes,
    ::testing::Values(
        ModeCase{L"ALL", nullptr, kAll, "Select objects: ALL\n9 found\nSelect objects: "},
        ModeCase{L"all", L"_:L:C", H{L"10", L"12", L"13", L"14", L"15", L"16", L"18", L"19"},
                 "9 found\n1 was on a locked layer.\nSelect objects: "},
        ModeCase{L"L", nullptr, H{L"19"}, "1 found"},
        ModeCase{L"LAST", nullptr, H{L"19"}, nullptr},
        ModeCase{L"1,1", nullptr, H{L"10"}, "Select objects: 1,1\n1 found\n"},
        ModeCase{L"1,1|1,1", nullptr, H{L"10"}, "1 found (1 duplicate), 1 total"},
        ModeCase{L"1,1|21,1", nullptr, H{L"10", L"11"}, "1 found, 2 total"},
        ModeCase{L"500,500", nullptr, H{}, "0 found"},
        ModeCase{L"50,-10", nullptr, H{L"14"}, nullptr},  // on the line, within the aperture
        ModeCase{L"W -1,-1 60,15", nullptr, H{L"10", L"11", L"12"}, "3 found"},
        ModeCase{L"window|60,15|-1,-1", nullptr, H{L"10", L"11", L"12"},
                 "Specify first corner: 60,15\nSpecify opposite corner: -1,-1\n3 found"},
        ModeCase{L"C 55,-11 56,1", nullptr, H{L"14"}, nullptr},
        ModeCase{L"C 5,1 21,2", nullptr, H{L"10", L"11"}, nullptr},  // touches both texts
        ModeCase{L"W 5,1 21,2", nullptr, H{}, "0 found"},             // holds neither
        ModeCase{L"H 16 10", nullptr, H{L"16", L"10"}, "2 found"},
        ModeCase{L"H|13 999", nullptr, H{L"13"}, "No object with handle 999 in the drawing."},
        ModeCase{L"H 17", nullptr, H{}, "No object with handle 17"},  // an attribute is not selected alone
        ModeCase{L"ALL|R|1,1|21,1", nullptr, H{L"12", L"13", L"14", L"15", L"16", L"18", L"19"},
                 "Remove objects: 21,1\n1 found, 1 removed, 7 total"},
        ModeCase{L"ALL|R|ALL", nullptr, H{}, nullptr},
        ModeCase{L"1,1|R|1,1|A|21,1", nullptr, H{L"11"}, nullptr},
        ModeCase{L"bogus|1,1", nullptr, H{L"10"}, "Select objects: bogus\n*Invalid selection*"},
        ModeCase{L"W 1,1", nullptr, H{}, "A window needs two corners"},
        ModeCase{L"", L"X", kAll, nullptr},
        ModeCase{L"", L"_L", H{L"19"}, nullptr}));

TEST_F(Selection, SingleModeEndsAfterTheFirstSelection)
{
    // The pick on nothing does not count as the first selection, so the call asks again and ends
    // with 1,1. No closing Enter is queued, because this mode reads none.
    answer({L"500,500", L"1,1"});
    SelectionSet ss;
    ASSERT_EQ(qvedSSGet(L":S", nullptr, nullptr, nullptr, ss), ResultNormal);
    EXPECT_EQ(handles(ss), H{L"10"});
    qvedSSFree(ss);
}

TEST_F(Selection, PreviousIsTheLastCompletedSelection)
{
    // The first three answers make and close a set of two; P and Enter serve the second call. The
    // first set is freed in between, so the previous selection must outlive the set handed to the
    // caller.
    answer({L"1,1", L"21,1", L"", L"P", L""});
    SelectionSet first, second;
    ASSERT_EQ(qvedSSGet(nullptr, nullptr, nullptr, nullptr, first), ResultNormal);
    qvedSSFree(first);
    ASSERT_EQ(qvedSSGet(nullptr, nullptr, nullptr, nullptr, second), ResultNormal);
    EXPECT_EQ(handles(second), (H{L"10", L"11"}));
    qvedSSFree(second);
}

TEST_F(Selection, CancelAndEndOfInput)
{
    // The ^C discards what ALL had already gathered. The second call finds the queue empty, which
    // also answers cancel but sets the flag for a script that ended at a prompt.
    answer({L"ALL", L"^C"});
    SelectionSet ss = {0, 0};
    EXPECT_EQ(qvedSSGet(nullptr, nullptr, nullptr, nullptr, ss), ResultCancel);
    EXPECT_NE(out().find("Select objects: ^C\n*Cancel*"), std::string::npos) << out();
    EXPECT_EQ(qvedSSGet(nullptr, nullptr, nullptr, nullptr, ss), ResultCancel) << "no input left";
    EXPECT_TRUE(qvsim::scriptEndedAtPrompt());
    EXPECT_EQ(qvsim::accounting().selectionSets, 0) << "nothing is made on cancel";
}

TEST_F(Selection, WindowModeWithPoints)
{
    // Corners passed as arguments take the place of prompts, so no answers are queued. W without
    // its second corner is refused rather than asked for.
    const double a[3] = {-1, -1, 0}, b[3] = {61, 15, 0};
    SelectionSet ss;
    ASSERT_EQ(qvedSSGet(L"C", a, b, nullptr, ss), ResultNormal);
    EXPECT_EQ(handles(ss), (H{L"10", L"11", L"12", L"13"}));
    qvedSSFree(ss);
    EXPECT_EQ(qvedSSGet(L"W", a, nullptr, nullptr, ss), ResultError);
    EXPECT_EQ(qvedSSGet(L"Z", nullptr, nullptr, nullptr, ss), ResultError) << "unknown mode";
}

TEST_F(Selection, TheUcsDecidesWhereAPointIs)
{
    qvsim::Ucs moved;
    moved.origin = QvGePoint3d(20, 0, 0);
    db().setUcs(moved);
    answer({L"1,1", L""});
    SelectionSet ss;
    ASSERT_EQ(qvedSSGet(nullptr, nullptr, nullptr, nullptr, ss), ResultNormal);
    EXPECT_EQ(handles(ss), H{L"11"}) << "1,1 in a UCS at 20,0 is 21,1 in the world";
    qvedSSFree(ss);
}

// The row holds a function that builds the filter, not the list itself, so a list exists only
// while its test runs and is released there.
struct FilterCase {
    const char* what;
    resbuf* (*build)();
    std::vector<std::wstring> expected;  // empty: nothing passes (ResultError)
    int filteredOut;                     // shown in the transcript when above 0
};

class SelectionFilters : public Selection, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(SelectionFilters, Table)
{
    const FilterCase& c = GetParam();
    resbuf* filter = c.build();
    ASSERT_NE(filter, nullptr);
    answer({L"ALL", L""});
    SelectionSet ss;
    const int r = qvedSSGet(nullptr, nullptr, nullptr, filter, ss);
    // Released before the set is read, since the members no longer depend on the filter once the
    // call has returned.
    qvutRelRb(filter);
    if (c.expected.empty()) {
        EXPECT_EQ(r, ResultError) << c.what;
    } else {
        ASSERT_EQ(r, ResultNormal) << c.what << out();
        EXPECT_EQ(handles(ss), c.expected) << c.what;
        qvedSSFree(ss);
    }
    if (c.filteredOut > 0) {
        // The count and the expected handles add up to the nine objects of the drawing: the text
        // filter passes 5 and drops 4.
        const std::string line = std::to_string(c.filteredOut) + (c.filteredOut == 1 ? " was" : " were") + " filtered out.";
        EXPECT_NE(out().find(line), std::string::npos) << c.what << out();
    }
}

// Type patterns know * and ?, a comma for alternatives and a leading ~ for everything else; layer
// names match in either case. Pairs without an operator must all hold: TEXT gives 10 and 11, layer
// NOTES gives 10, 12 and 19, so together only 10 passes. XOR on the same two pairs drops 10, which
// meets both, and keeps 11, 12 and 19. A relational operator applies to the pair after it, so ">="
// with 40, 2.5 means a group 40 value of at least 2.5.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionFilters,
    ::testing::Values(
        FilterCase{"the module's text filter", textFilter, H{L"10", L"11", L"12", L"13", L"16"}, 4},
        FilterCase{"one type", [] { return qvutBuildList(TypeDxf0, L"TEXT", TypeNone); }, H{L"10", L"11"}, 7},
        FilterCase{"type wildcard", [] { return qvutBuildList(TypeDxf0, L"*text", TypeNone); },
                   H{L"10", L"11", L"12", L"19"}, 5},
        FilterCase{"comma list", [] { return qvutBuildList(TypeDxf0, L"TEXT,LINE", TypeNone); },
                   H{L"10", L"11", L"14"}, 6},
        FilterCase{"negated pattern", [] { return qvutBuildList(TypeDxf0, L"~INSERT", TypeNone); },
                   H{L"10", L"11", L"12", L"13", L"14", L"19"}, 3},
        FilterCase{"question mark", [] { return qvutBuildList(TypeDxf0, L"?TEXT", TypeNone); }, H{L"12", L"19"}, 7},
        FilterCase{"layer", [] { return qvutBuildList(8, L"notes", TypeNone); }, H{L"10", L"12", L"19"}, 6},
        FilterCase{"implicit and", [] { return qvutBuildList(TypeDxf0, L"TEXT", 8, L"NOTES", TypeNone); }, H{L"10"}, 8},
        FilterCase{"not", [] { return qvutBuildList(-4, L"<NOT", TypeDxf0, L"INSERT,LINE", -4, L"NOT>", TypeNone); },
                   H{L"10", L"11", L"12", L"13", L"19"}, 4},
        FilterCase{"group 66", [] { return qvutBuildList(66, 1, TypeNone); }, H{L"16"}, 8},
        FilterCase{"group 66 zero", [] { return qvutBuildList(TypeDxf0, L"INSERT", 66, 0, TypeNone); },
                   H{L"15", L"18"}, 7},
        FilterCase{"relational height", [] { return qvutBuildList(-4, L">=", 40, 2.5, TypeNone); },
                   H{L"10", L"11", L"12", L"13"}, 5},
        FilterCase{"xor", [] { return qvutBuildList(-4, L"<XOR", TypeDxf0, L"TEXT", 8, L"NOTES", -4, L"XOR>", TypeNone); },
                   H{L"11", L"12", L"19"}, 6},
        FilterCase{"nothing passes", [] { return qvutBuildList(TypeDxf0, L"CIRCLE", TypeNone); }, H{}, 9}));

TEST_F(Selection, MalformedFiltersAreRefused)
{
    // The fourth list fails because NOT takes a single operand and gets two, the last because its
    // operator is unknown.
    resbuf* (*lists[])() = {
        [] { return qvutBuildList(-4, L"<OR", TypeDxf0, L"TEXT", TypeNone); },                  // never closed
        [] { return qvutBuildList(-4, L"<OR", TypeDxf0, L"TEXT", -4, L"AND>", TypeNone); },     // wrong closer
        [] { return qvutBuildList(TypeDxf0, L"TEXT", -4, L"OR>", TypeNone); },                  // closes nothing
        [] { return qvutBuildList(-4, L"<NOT", TypeDxf0, L"A", TypeDxf0, L"B", -4, L"NOT>", TypeNone); },
        [] { return qvutBuildList(-4, L"<SOMETIMES", TypeNone); },
    };
    for (auto build : lists) {
        resbuf* filter = build();
        SelectionSet ss;
        EXPECT_EQ(qvedSSGet(nullptr, nullptr, nullptr, filter, ss), ResultError);
        // A refused filter still belongs to the caller and has to be released here.
        qvutRelRb(filter);
    }
    EXPECT_NE(out().find("The selection filter list is malformed."), std::string::npos);
    EXPECT_EQ(out().find("Select objects"), std::string::npos) << "refused before any prompt";
}

TEST_F(Selection, SetCalls)
{
    SelectionSet set = {0, 0};
    // Without an entity or a set to add to, the call makes a new empty set.
    ASSERT_EQ(qvedSSAdd(nullptr, nullptr, set), ResultNormal);
    EXPECT_EQ(qvsim::accounting().selectionSets, 1);
    std::int32_t n = -1;
    ASSERT_EQ(qvedSSLength(set, &n), ResultNormal);
    EXPECT_EQ(n, 0);

    answer({L"ALL", L""});
    SelectionSet all;
    ASSERT_EQ(qvedSSGet(nullptr, nullptr, nullptr, nullptr, all), ResultNormal);
    EntityName first, second;
    ASSERT_EQ(qvedSSName(all, 0, first), ResultNormal);
    ASSERT_EQ(qvedSSName(all, 1, second), ResultNormal);
    // The set is passed both as the one added to and as the result, so it grows in place and no
    // further set is created.
    EXPECT_EQ(qvedSSAdd(first, set, set), ResultNormal);
    EXPECT_EQ(qvedSSAdd(second, set, set), ResultNormal);
    EXPECT_EQ(qvedSSAdd(first, set, set), ResultNormal) << "a member again is no error";
    ASSERT_EQ(qvedSSLength(set, &n), ResultNormal);
    EXPECT_EQ(n, 2) << "kept once";
    EntityName at;
    ASSERT_EQ(qvedSSName(set, 1, at), ResultNormal);
    EXPECT_EQ(at[0], second[0]);
    EXPECT_EQ(at[1], second[1]);
    // Valid indexes run from 0 to the length less one, so with two members 2 is already out of
    // range.
    EXPECT_EQ(qvedSSName(set, 2, at), ResultError);
    EXPECT_EQ(qvedSSName(set, -1, at), ResultError);

    const EntityName bogus = {12345, 678};
    EXPECT_EQ(qvedSSAdd(bogus, set, set), ResultError) << "names no entity";
    // Both sets are live here, yet the call is refused because the result names a different one.
    EXPECT_EQ(qvedSSAdd(first, set, all), ResultError) << "the result must be the set added to";

    EXPECT_EQ(qvedSSFree(all), ResultNormal);
    EXPECT_EQ(qvedSSFree(set), ResultNormal);
    // The name still holds its old values after the first free, so the call has to recognise that
    // they no longer stand for a live set.
    EXPECT_EQ(qvedSSFree(set), ResultError) << "freed twice";
    EXPECT_EQ(qvedSSLength(set, &n), ResultError) << "a freed set is told apart";
    // Values that no call handed out are refused in the same way as those of a freed set.
    const SelectionSet stray = {1, 2};
    EXPECT_EQ(qvedSSLength(stray, &n), ResultError);
    EXPECT_EQ(qvsim::accounting().selectionSets, 0);
}

}  // namespace
