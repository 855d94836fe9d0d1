// A text's own list in a style of any length, spelled as the style is or differing in
// one character, its length or a zero, gets the box the whole way gives (the same list
// with its type group moved to the end, which no short way reads), to the bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "hostsim/db/resbuf_nodes.h"
#include "tests/support/host_fixture.h"

namespace {

struct Answer {
    int status = 0;
    QvGePoint3d lowerLeft, upperRight;
};

class TextBoxSpellingLengths : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
        record = &qvsim::asTextRecord(*qvsim::resolveObjectId(idOf("1A")));
    }
    // qvedTextBox of 1A's list with its style group spelled so; with `wholeWay`, the type
    // group (the list's second) moved to the end first.
    Answer boxWith(const std::wstring& spelling, bool wholeWay)
    {
        EntityName name = {0, 0};
        EXPECT_EQ(qvdbGetXelName(name, idOf("1A")), Qvhx::eOk);
        resbuf* list = qvdbEntGet(name);
        qvsim::setResString(qvtest::groupNode(list, 7), spelling);
        if (wholeWay) {  // unlinked, then hung on the end
            resbuf* type = list->rbnext;
            list->rbnext = type->rbnext;
            type->rbnext = nullptr;
            resbuf** end = &list->rbnext;
            while (*end)
                end = &(*end)->rbnext;
            *end = type;
        }
        Answer a;
        a.status = qvedTextBox(list, a.lowerLeft, a.upperRight);
        qvutRelRb(list);
        return a;
    }
    void expectAsTheWholeWay(const std::wstring& spelling, const std::string& what)
    {
        const Answer got = boxWith(spelling, false), want = boxWith(spelling, true);
        EXPECT_EQ(got.status, want.status) << what;
        EXPECT_EQ(std::memcmp(&got.lowerLeft, &want.lowerLeft, sizeof got.lowerLeft), 0) << what;
        EXPECT_EQ(std::memcmp(&got.upperRight, &want.upperRight, sizeof got.upperRight), 0) << what;
    }
    qvsim::TextRecord* record = nullptr;
};

TEST_F(TextBoxSpellingLengths, EveryLengthAndEveryDifferenceFindsWhatTheWholeWayFinds)
{
    const std::wstring letters = L"Qwertyuiopasdfghjklzx";
    for (std::size_t n = 1; n <= letters.size(); ++n) {
        const std::wstring style = letters.substr(0, n);
        // Each style in its own font, so that finding another one shows in the box.
        db().addStyle(style, n % 2 ? "DejaVuSansCondensed.ttf" : "DejaVuSansMono.ttf", 1.0, 0.0);
        record->style = qvsim::internName(style);
        const std::string what = "a style of " + std::to_string(n) + " characters";
        expectAsTheWholeWay(style, what);
        expectAsTheWholeWay(style.substr(0, n - 1), what + ", spelled one shorter");
        expectAsTheWholeWay(style + L"x", what + ", spelled one longer");
        for (std::size_t i = 0; i < n; ++i) {
            std::wstring other = style;
            other[i] = L'#';
            expectAsTheWholeWay(other, what + ", character " + std::to_string(i) + " other");
        }
    }
}

// Spellings that hold a zero, met in turn with plain ones so that what is known of the
// last two is asked again and replaced: the list's string ends at the zero.
TEST_F(TextBoxSpellingLengths, SpellingsThatHoldAZeroAreToldApartInAnyOrder)
{
    const std::vector<std::wstring> styles = {std::wstring(L"Ab\0c", 4), L"Abcd", std::wstring(L"Ab\0", 3), L"Ab"};
    for (const std::wstring& s : styles)
        db().addStyle(s, "DejaVuSansMono.ttf", 1.0, 0.0);
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < styles.size(); ++i) {
            record->style = qvsim::internName(styles[(i + static_cast<std::size_t>(round)) % styles.size()]);
            for (const wchar_t* spelling : {L"Ab", L"Abc", L"Abcd", L""})
                expectAsTheWholeWay(spelling, "round " + std::to_string(round) + ", style " + std::to_string(i) +
                                                  ", spelled \"" + std::string(spelling, spelling + std::wcslen(spelling)) +
                                                  '"');
        }
}

}  // namespace
