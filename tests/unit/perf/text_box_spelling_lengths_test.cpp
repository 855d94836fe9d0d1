// A text's own list in a style of any length, spelled as the style is or differing in
// one character, its length or a zero, gets the box of its text measured afresh in the
// font of the style a look-up of the whole spelling finds, to the bit.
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
#include "hostsim/db/text_metrics.h"
#include "hostsim/geometry/fonts.h"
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
    // qvedTextBox of 1A's list with its style group spelled so.
    Answer boxWith(const std::wstring& spelling)
    {
        EntityName name = {0, 0};
        EXPECT_EQ(qvdbGetXelName(name, idOf("1A")), Qvhx::eOk);
        resbuf* list = qvdbEntGet(name);
        qvsim::setResString(qvtest::groupNode(list, 7), spelling);
        Answer a;
        a.status = qvedTextBox(list, a.lowerLeft, a.upperRight);
        qvutRelRb(list);
        return a;
    }
    // The record's text measured anew in the font of the style the spelling names.
    void expectMeasuredAfresh(const std::wstring& spelling, const std::string& what)
    {
        const int i = db().findStyle(spelling.c_str());  // up to its first zero, as the list reads it
        const qvsim::NameRef style = i >= 0 ? db().styles()[static_cast<std::size_t>(i)].name : nullptr;
        const qvsim::TextLineBox fresh =
            qvsim::measureTextLine(qvsim::fontOf(style, &db()), record->text, qvsim::lineStyleOf(*record));
        const Answer got = boxWith(spelling);
        ASSERT_FALSE(record->mirrorX) << "the corners below are those of a text read forwards";
        EXPECT_EQ(got.status, ResultNormal) << what;
        const QvGePoint3d lowerLeft(fresh.xMin, fresh.yMin, 0.0), upperRight(fresh.xMax, fresh.yMax, 0.0);
        EXPECT_EQ(std::memcmp(&got.lowerLeft, &lowerLeft, sizeof lowerLeft), 0) << what;
        EXPECT_EQ(std::memcmp(&got.upperRight, &upperRight, sizeof upperRight), 0) << what;
    }
    qvsim::TextRecord* record = nullptr;
};

TEST_F(TextBoxSpellingLengths, EveryLengthAndEveryDifferenceFindsTheStyleOfItsWholeSpelling)
{
    const std::wstring letters = L"Qwertyuiopasdfghjklzx";
    for (std::size_t n = 1; n <= letters.size(); ++n) {
        const std::wstring style = letters.substr(0, n);
        // Each style in its own font, so that finding another one shows in the box.
        db().addStyle(style, n % 2 ? "DejaVuSansCondensed.ttf" : "DejaVuSansMono.ttf", 1.0, 0.0);
        record->style = qvsim::internName(style);
        const std::string what = "a style of " + std::to_string(n) + " characters";
        expectMeasuredAfresh(style, what);
        expectMeasuredAfresh(style.substr(0, n - 1), what + ", spelled one shorter");
        expectMeasuredAfresh(style + L"x", what + ", spelled one longer");
        for (std::size_t i = 0; i < n; ++i) {
            std::wstring other = style;
            other[i] = L'#';
            expectMeasuredAfresh(other, what + ", character " + std::to_string(i) + " other");
        }
    }
}

// Spellings that hold a zero, met in turn with plain ones so that what is known of the
// last two is asked again and replaced. The list's string ends at its first zero, and is
// written with the rest of a spelling behind it, which must not be read as part of it.
TEST_F(TextBoxSpellingLengths, SpellingsThatHoldAZeroAreToldApartInAnyOrder)
{
    const std::vector<std::wstring> styles = {std::wstring(L"Ab\0c", 4), L"Abcd", std::wstring(L"Ab\0", 3), L"Ab"};
    const char* fonts[] = {"DejaVuSansMono.ttf", "DejaVuSansCondensed.ttf", "DejaVuSerif.ttf", "DejaVuSans.ttf"};
    for (std::size_t i = 0; i < styles.size(); ++i)
        db().addStyle(styles[i], fonts[i], 1.0, 0.0);
    const std::vector<std::wstring> spellings = {L"Ab", L"Abc", L"Abcd", L"", std::wstring(L"Ab\0c", 4),
                                                 std::wstring(L"Ab\0cd", 5)};
    // Every pair of styles taken in turn for each spelling: the one met before the last
    // is asked about again.
    for (std::size_t i = 0; i < styles.size(); ++i)
        for (std::size_t j = 0; j < styles.size(); ++j)
            for (const std::wstring& spelling : spellings)
                for (const std::size_t k : {i, j, i, j}) {
                    record->style = qvsim::internName(styles[k]);
                    expectMeasuredAfresh(spelling, "style " + std::to_string(k) + " after " +
                                                       std::to_string(k == i ? j : i) + ", spelled \"" +
                                                       std::string(spelling.begin(), spelling.end()) + '"');
                }
}

}  // namespace
