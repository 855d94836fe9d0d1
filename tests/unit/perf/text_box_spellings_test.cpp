// A text box of a text's own list, and a record's own measure, find the style as a look-up
// of the spelling finds it: the spelling compared whole, the table's first entry of the
// record's own reference, and the table as it is now.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/resbuf_nodes.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/text_codes.h"
#include "tests/support/host_fixture.h"

namespace {

class TextBoxSpellings : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
        record = &qvsim::asTextRecord(*qvsim::resolveObjectId(idOf("1A")));  // in Standard
        // Standard's own font differs from the one a missing style is measured in.
        styleNamed(L"Standard").font = "DejaVuSansCondensed.ttf";
    }
    qvsim::TextStyle& styleNamed(const wchar_t* name)
    {
        const int i = db().findStyle(name);
        EXPECT_GE(i, 0) << "no style of that name";
        return db().styles()[static_cast<std::size_t>(i < 0 ? 0 : i)];
    }
    // xMax of 1A's box as qvedTextBox answers its list with the style group spelled so.
    double boxEndWith(const std::wstring& spelling)
    {
        EntityName name = {0, 0};
        EXPECT_EQ(qvdbGetXelName(name, idOf("1A")), Qvhx::eOk);
        resbuf* list = qvdbEntGet(name);
        for (resbuf* n = list; n; n = n->rbnext)
            if (n->restype == 7)
                qvsim::setResString(n, spelling);
        QvGePoint3d a, b;
        EXPECT_EQ(qvedTextBox(list, a, b), ResultNormal);
        qvutRelRb(list);
        return b.x;
    }
    // The same measured anew in the font a lookup of the spelling finds.
    double freshEndWith(const std::wstring& spelling)
    {
        std::u32string chars;
        qvsim::decodeDrawnChars(record->text, chars);
        const int i = db().findStyle(spelling);
        const qvsim::NameRef ref = i >= 0 ? db().styles()[static_cast<std::size_t>(i)].name : nullptr;
        return qvsim::measureCodePoints(qvsim::fontOf(ref, &db()), chars, qvsim::lineStyleOf(*record)).xMax;
    }
    // xMax of the record's own measure, as settling asks for it.
    double settledEnd() { return qvsim::measureTextRecord(*record, &db()).xMax; }
    qvsim::TextRecord* record = nullptr;
};

TEST_F(TextBoxSpellings, TheListsStyleIsTheOneItsWholeSpellingFinds)
{
    ASSERT_NE(freshEndWith(L"Standard"), freshEndWith(L"Missing")) << "the fonts must tell the styles apart";
    // Each twice in turn: the spelling compared last is met again and replaced.
    const std::vector<std::wstring> spellings = {L"Standard", L"Standar", L"StandardX", L"",       L"STANDARD",
                                                 L"Narrow",   L"Standard", L"Standard\x1", L"Narrow", L"Standard"};
    for (int round = 0; round < 2; ++round)
        for (const std::wstring& s : spellings)
            EXPECT_EQ(boxEndWith(s), freshEndWith(s)) << "spelled \"" << std::string(s.begin(), s.end()) << '"';
}

// Fonts let go and found again (their objects perhaps where the old ones were): a box kept
// from before is not answered for the font found now.
TEST_F(TextBoxSpellings, ABoxKeptFromFontsLetGoIsMeasuredAgain)
{
    const double condensed = freshEndWith(L"Standard");
    ASSERT_EQ(boxEndWith(L"Standard"), condensed);
    ASSERT_EQ(settledEnd(), condensed);
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSansCondensed.ttf", "DejaVuSansMono.ttf"}) {
        qvsim::resetFontCache();
        styleNamed(L"Standard").font = font;
        const double fresh = freshEndWith(L"Standard");
        qvsim::resetFontCache();
        EXPECT_EQ(boxEndWith(L"Standard"), fresh) << font;
        qvsim::resetFontCache();
        EXPECT_EQ(settledEnd(), fresh) << font;
    }
}

TEST_F(TextBoxSpellings, TheTableIsReadAsItIsNow)
{
    const qvsim::NameRef standard = record->style;
    const double condensed = freshEndWith(L"Standard");
    ASSERT_EQ(boxEndWith(L"Standard"), condensed);

    // An entry put in front holding the same reference is the one found first.
    std::vector<qvsim::TextStyle>& styles = db().styles();
    styles.insert(styles.begin(), qvsim::TextStyle{standard, "DejaVuSans.ttf", 1.0, 0.0, nullptr});
    ASSERT_NE(freshEndWith(L"Standard"), condensed);
    EXPECT_EQ(boxEndWith(L"Standard"), freshEndWith(L"Standard"));
    EXPECT_EQ(settledEnd(), freshEndWith(L"Standard"));
    styles.erase(styles.begin());
    EXPECT_EQ(boxEndWith(L"Standard"), freshEndWith(L"Standard"));
    EXPECT_EQ(settledEnd(), condensed);

    // The entry renamed: the record's reference is in no entry, and no entry has its name.
    styleNamed(L"Standard").name = qvsim::internName(L"Renamed");
    EXPECT_EQ(boxEndWith(L"Standard"), freshEndWith(L"Standard"));
    EXPECT_EQ(settledEnd(), freshEndWith(L"Standard"));
    EXPECT_EQ(boxEndWith(L"Renamed"), freshEndWith(L"Renamed"));
    styleNamed(L"Renamed").name = standard;
    EXPECT_EQ(settledEnd(), condensed);

    // A record's style whose spelling holds a zero: the list's string ends at it, and is
    // another name.
    const std::wstring zeroed(L"Ab\0c", 4);
    db().addStyle(zeroed, "DejaVuSansCondensed.ttf", 1.0, 0.0);
    record->style = qvsim::internName(zeroed);
    for (const wchar_t* s : {L"Ab", L"Abc", L"Standard"})
        EXPECT_EQ(boxEndWith(s), freshEndWith(s)) << "a list of a style that holds a zero";
    record->style = standard;
}

}  // namespace
