// A walk through a set and adds into a set answer, call by call, what the general way
// of each call answers: one script of calls run with no fault armed (the walk's and the
// add's own ways) and again with every call counted (each call then goes the general
// way, as it did before those ways came), every answer and progress line compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/selection_sets.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "hostsim/faults/faults.h"
#include "hostsim/progress/progress.h"
#include "tests/support/host_fixture.h"

namespace {

class SelectionWalk : public qvtest::HostFixture {
protected:
    void TearDown() override
    {
        qvsim::disarmFaults();
        qvsim::setProgressSettings({});
        qvsim::resetInput();
        HostFixture::TearDown();
    }

    // What a name names, by handle, so that two drawings' answers compare.
    static std::string named(const EntityName name)
    {
        const QvDbImpObject* r = qvsim::resolveEntityName(name);
        return r ? std::to_string(r->handle) + (r->erased ? "e" : "") : "none";
    }

    void note(const std::string& what, int result) { log.push_back(what + " -> " + std::to_string(result)); }
    void noteName(const std::string& what, const SelectionSet ss, std::int32_t index)
    {
        EntityName name = {0, 0};
        const int result = qvedSSName(ss, index, name);
        log.push_back(what + "[" + std::to_string(index) + "] -> " + std::to_string(result) + " " + named(name) +
                      (qvsim::progressRunning() ? " running" : ""));
    }
    void noteLength(const std::string& what, const SelectionSet ss)
    {
        std::int32_t n = -1;
        const int result = qvedSSLength(ss, &n);
        log.push_back(what + " length -> " + std::to_string(result) + " " + std::to_string(n));
    }
    // Faults armed by the script end here; the counted run goes on counted.
    void endFault()
    {
        qvsim::disarmFaults();
        if (counted)
            qvsim::countFaultCalls();
    }

    // The script: every way into the walk's and the add's own ways, and every way out.
    void script()
    {
        SelectionSet all = {0, 0}, working = {0, 0}, pruned = {0, 0};
        note("get all", qvedSSGet(L"X", nullptr, nullptr, nullptr, all));
        noteLength("all", all);
        note("new working", qvedSSAdd(nullptr, nullptr, working));
        std::int32_t count = 0;
        qvedSSLength(all, &count);

        EntityName erased = {0, 0}, outside = {0, 0};
        qvdbGetXelName(erased, idOf("14"));
        db().setErased(*qvsim::resolveEntityName(erased), true);
        qvdbGetXelName(outside, idOf("17"));  // an attribute: live, in no set yet

        // The module's first walk: each member named, then added to the working set,
        // with the odd call between.
        for (std::int32_t i = 0; i < count; ++i) {
            noteName("all", all, i);
            EntityName name = {0, 0};
            qvedSSName(all, i, name);
            note("add", qvedSSAdd(name, working, working));
            if (i % 97 == 5)
                note("add again", qvedSSAdd(name, working, working));
            if (i == 40) {
                note("add erased", qvedSSAdd(erased, working, working));
                const EntityName forged = {name[0], name[1] ^ 1};
                note("add forged", qvedSSAdd(forged, working, working));
                note("add null", qvedSSAdd(nullptr, working, working));
                SelectionSet wrongMark = {working[0], working[1] ^ 1};
                note("add wrong mark", qvedSSAdd(name, wrongMark, wrongMark));
                note("add elsewhere", qvedSSAdd(name, working, all));
                note("all null name", qvedSSName(all, i + 1, nullptr));
                // A step ahead, so that the walk's next step goes back.
                noteName("all ahead", all, i + 2);
            }
            if (i == 300) {
                // The walked set grows under the walk.
                note("add to walked", qvedSSAdd(outside, all, all));
                noteLength("all", all);
                // A fault armed for the next name, then for the next add.
                qvsim::armFault(qvsim::Fault::SSName, 1);
                noteName("all faulted", all, i + 1);
                endFault();
                qvsim::armFault(qvsim::Fault::SSAdd, 1);
                note("add faulted", qvedSSAdd(name, working, working));
                endFault();
            }
        }
        noteLength("working", working);

        // The second walk, with steps skipped, taken back and past the end.
        std::int32_t n = 0;
        qvedSSLength(working, &n);
        for (std::int32_t i = 0; i < n; i += (i < 20 ? 1 : 3))
            noteName("working", working, i);
        for (std::int32_t i : {n - 1, n - 1, 7, 8, n, n + 1, -1, 0, 1, 2})
            noteName("working", working, i);
        const SelectionSet wrongMark = {working[0], working[1] ^ 1};
        noteName("working wrong mark", wrongMark, 3);
        noteName("no set", nullptr, 3);

        // A set with a removed member not yet closed up.
        qvsim::pushInput(L"ALL");
        qvsim::pushInput(L"R");
        qvsim::pushInput(L"H 10");
        qvsim::pushInput(L"");
        note("get pruned", qvedSSGet(nullptr, nullptr, nullptr, nullptr, pruned));
        for (std::int32_t i = 0; i < 30; ++i)
            noteName("pruned", pruned, i);
        noteLength("pruned", pruned);

        // Three sets in turn, so that the sets found last are replaced; then each freed
        // under its walk.
        for (std::int32_t i = 30; i < 60; ++i) {
            noteName("all", all, i);
            noteName("working", working, i);
            noteName("pruned", pruned, i);
        }
        note("free working", qvedSSFree(working));
        noteName("working freed", working, 61);
        EntityName name = {0, 0};
        qvedSSName(all, 61, name);
        note("add to freed", qvedSSAdd(name, working, working));
        noteName("all", all, 62);
        note("free all", qvedSSFree(all));
        noteName("all freed", all, 63);
        noteName("pruned", pruned, 64);
        note("free pruned", qvedSSFree(pruned));
        note("free pruned again", qvedSSFree(pruned));
    }

    std::vector<std::string> run(bool countEveryCall)
    {
        loadFixture("cmdline_selection.json");
        captureConsole();
        // Enough texts for the progress line's clock to be read (each 256 steps).
        for (int i = 0; i < 700; ++i)
            db().appendToModelSpace(qvsim::newRecord(qvsim::EntityKind::Text));
        counted = countEveryCall;
        log.clear();
        qvsim::setProgressSettings({[this](std::wstring_view s) {
                                        log.push_back("progress " + std::string(s.begin(), s.end()));
                                    },
                                    0.0, 0.0});
        if (counted)
            qvsim::countFaultCalls();
        script();
        qvsim::disarmFaults();
        qvsim::setProgressSettings({});
        return log;
    }

    bool counted = false;
    std::vector<std::string> log;
};

TEST_F(SelectionWalk, EveryCallAnswersWhatTheGeneralWayAnswers)
{
    const std::vector<std::string> own = run(false);
    const std::vector<std::string> general = run(true);
    ASSERT_GT(general.size(), 1000u);
    for (std::size_t i = 0; i < own.size() && i < general.size(); ++i)
        ASSERT_EQ(own[i], general[i]) << "step " << i;
    EXPECT_EQ(own.size(), general.size());
    // The script reaches what it means to: the progress line drawn, refusals, the fault.
    auto has = [&](const std::string& part) {
        for (const std::string& line : general)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("progress \rProcessing objects: 256 of "));
    EXPECT_TRUE(has("add erased -> " + std::to_string(ResultError)));
    EXPECT_TRUE(has("all faulted[301] -> " + std::to_string(ResultError)));
    EXPECT_TRUE(has("pruned length -> " + std::to_string(ResultNormal)));
}

// An add in place settles what add() would, or leaves the set as it was: the same
// answers and the same members, through adds, removes and reads that close up.
TEST(SelectionAddInPlace, SettlesWhatAnAddWouldOrNothing)
{
    using qvsim::EntityKey;
    using qvsim::EntitySet;
    constexpr auto kTag = static_cast<std::int64_t>(qvsim::idbits::kNameTag);
    struct Kind {
        const char* what;
        EntityKey (*make)(int n);
    };
    const Kind kinds[] = {
        {"one drawing", [](int n) { return EntityKey{1000 + n, (1000 + n) ^ kTag}; }},
        {"two drawings",
         [](int n) {
             const std::int64_t a = n % 7 == 0 ? (std::int64_t{5} << 40) + n : 1000 + n;
             return EntityKey{a, a ^ kTag};
         }},
        {"not names", [](int n) { return EntityKey{n * 7919, n % 13}; }},
        {"with the empty pair", [](int n) { return n % 11 == 0 ? EntityKey{} : EntityKey{n, n}; }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        std::mt19937 random(77);
        std::uniform_int_distribution<int> name(0, 400), action(0, 9);
        EntitySet inPlace, plain;
        for (int step = 0; step < 20000; ++step) {
            const EntityKey k = kind.make(name(random));
            const int a = action(random);
            if (a < 7) {
                bool added = false;
                switch (inPlace.addInPlace(k)) {
                case EntitySet::InPlace::Added: added = true; break;
                case EntitySet::InPlace::Present: added = false; break;
                case EntitySet::InPlace::Unsettled: added = inPlace.add(k); break;
                }
                ASSERT_EQ(added, plain.add(k)) << "step " << step;
            } else if (a < 9) {
                ASSERT_EQ(inPlace.remove(k), plain.remove(k)) << "step " << step;
            } else {
                ASSERT_EQ(inPlace.members(), plain.members()) << "step " << step;
            }
        }
        EXPECT_EQ(inPlace.members(), plain.members());
    }
}

// A table made ahead for names to come changes no answer: a set told of spans now and
// then (odd ones among them) adds, removes and orders as one told of none.
TEST(SelectionNamesExpected, ATableMadeAheadChangesNoAnswer)
{
    using qvsim::EntityKey;
    using qvsim::EntitySet;
    constexpr auto kTag = static_cast<std::int64_t>(qvsim::idbits::kNameTag);
    const auto name = [](std::int64_t a) { return EntityKey{a, a ^ kTag}; };
    const std::int64_t drawing = std::int64_t{3} << 40, other = std::int64_t{4} << 40;
    struct Span {
        const char* what;
        EntityKey first;
        std::uint64_t end;
        std::size_t expected;
    };
    const Span spans[] = {
        {"the drawing", name(drawing), static_cast<std::uint64_t>(drawing) + 500, 1},
        {"from part way", name(drawing + 200), static_cast<std::uint64_t>(drawing) + 900, 1},
        {"below the table", name(drawing - 50), static_cast<std::uint64_t>(drawing) + 100, 1},
        {"empty", name(drawing + 10), static_cast<std::uint64_t>(drawing) + 10, 1},
        {"past its bound", name(drawing), static_cast<std::uint64_t>(drawing) + (std::uint64_t{1} << 30), 1},
        {"wide for many", name(drawing), static_cast<std::uint64_t>(drawing) + 2'000'000, 200'000},
        {"another drawing", name(other), static_cast<std::uint64_t>(other) + 100, 1},
        {"not a name", EntityKey{drawing + 5, 7}, static_cast<std::uint64_t>(drawing) + 100, 1},
        {"the empty pair", EntityKey{}, 100, 1},
    };
    struct Kind {
        const char* what;
        EntityKey (*make)(int n);
    };
    const Kind kinds[] = {
        {"one drawing", [](int n) { return EntityKey{(std::int64_t{3} << 40) + n, ((std::int64_t{3} << 40) + n) ^ kTag}; }},
        {"two drawings",
         [](int n) {
             const std::int64_t a = ((n % 9 == 0 ? std::int64_t{4} : std::int64_t{3}) << 40) + n;
             return EntityKey{a, a ^ kTag};
         }},
        {"not names", [](int n) { return EntityKey{n * 7919, n % 13}; }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        std::mt19937 random(5);
        std::uniform_int_distribution<int> pick(0, 1000), action(0, 19);
        std::uniform_int_distribution<std::size_t> span(0, std::size(spans) - 1);
        EntitySet told, plain;
        for (int step = 0; step < 20000; ++step) {
            const EntityKey k = kind.make(pick(random));
            const int a = action(random);
            if (a < 12) {
                ASSERT_EQ(told.add(k), plain.add(k)) << "step " << step;
            } else if (a < 16) {
                ASSERT_EQ(told.remove(k), plain.remove(k)) << "step " << step;
            } else if (a < 18) {
                const Span& s = spans[span(random)];
                SCOPED_TRACE(s.what);
                told.expectNames(s.first, s.end, s.expected);
            } else if (a < 19) {
                ASSERT_EQ(told.contains(k), plain.contains(k)) << "step " << step;
            } else {
                ASSERT_EQ(told.members(), plain.members()) << "step " << step;
            }
            if (step % 5000 == 4999) {
                told.clear();
                plain.clear();
            }
        }
        EXPECT_EQ(told.members(), plain.members());
    }
}

}  // namespace
