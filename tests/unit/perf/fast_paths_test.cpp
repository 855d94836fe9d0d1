// What the host remembers to answer quickly answers what working it out anew answers:
// paragraph sizes, single-line boxes, coordinate translations, entity lists and nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <utility>
#include <cstring>

#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/base/accounting.h"
#include "hostsim/base/console.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/resbuf_nodes.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/db/undo.h"
#include "hostsim/files/drawing_fields.h"
#include "hostsim/geometry/coords.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/glyph_outline.h"
#include "hostsim/geometry/mtext_layout.h"
#include "hostsim/geometry/text_codes.h"
#include "tests/support/host_fixture.h"

namespace {

using qvsim::MTextRecord;

class FastPaths : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
    MTextRecord& mtext(const char* handle) { return qvsim::asMTextRecord(*qvsim::resolveObjectId(idOf(handle))); }
    // The size as a fresh layout gives it; the record's memo is left as it was (a layout
    // keeps its size there), so that what is checked is the memo's own keeping.
    qvsim::MTextLayout freshLayout(const MTextRecord& m)
    {
        const qvsim::MTextSizeMemo kept = m.sizeMemo;
        qvsim::MTextLayout layout = qvsim::layoutMTextRecord(m, &db());
        m.sizeMemo = kept;
        return layout;
    }
    void expectSizeIsFresh(const char* handle, const char* when)
    {
        QvDbMText* m = nullptr;
        ASSERT_EQ(qvdbOpenObject(m, idOf(handle), QvDb::kForRead), Qvhx::eOk);
        const qvsim::MTextLayout fresh = freshLayout(mtext(handle));
        EXPECT_EQ(m->actualWidth(), fresh.actualWidth) << when;
        EXPECT_EQ(m->actualHeight(), fresh.actualHeight) << when;
        m->close();
    }
};

TEST_F(FastPaths, ParagraphSizeAloneIsTheLayoutsSize)
{
    const qvsim::Font& font = qvsim::fontOf(nullptr, &db());
    struct Case {
        const wchar_t* contents;
        double width;
    };
    const Case cases[] = {
        {L"", 0.0},
        {L"one line", 0.0},
        {L"First\\PSecond, longer line\\P\\Pafter an empty one", 0.0},
        {L"words that wrap at a narrow defined width, one after another", 12.0},
        {L"averyveryverylongwordthatcannotwrap and more", 5.0},
        {L"trailing blanks   ", 30.0},
        {L"a stack \\S1/2; and {\\H2;codes} \\U+00C4", 0.0},
        {L"tabs\tand\\~non-breaking spaces", 8.0},
        // Plain contents (no code but breaks) are measured straight from their characters.
        {L"  leading blanks\nand a line feed\\Nand a column break", 9.0},
        {L"\\P", 0.0},
        {L"ends with a break\\P", 0.0},
        {L"   ", 0.0},
        {L"no\u00a0break\u00a0at\u00a0these 1 2 3", 6.0},
        {L"wide \U0001F600 and \u0416\u0438", 4.0},
    };
    for (const Case& c : cases) {
        const qvsim::MTextLayout layout = qvsim::layoutMText(font, c.contents, 2.5, c.width, 1.0, 0.8, 0.1);
        const qvsim::MTextSize size = qvsim::measureMText(font, c.contents, 2.5, c.width, 1.0, 0.8, 0.1);
        EXPECT_EQ(size.actualWidth, layout.actualWidth) << qvsim::toUtf8(c.contents);
        EXPECT_EQ(size.actualHeight, layout.actualHeight) << qvsim::toUtf8(c.contents);
    }
}

// Every figure of a layout, to the bit, with the text it draws.
std::vector<std::uint64_t> figuresOf(const qvsim::MTextLayout& l, std::wstring& texts)
{
    std::vector<std::uint64_t> out;
    auto add = [&out](double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        out.push_back(bits);
    };
    add(l.actualWidth);
    add(l.actualHeight);
    for (const qvsim::MTextLine& line : l.lines) {
        texts += line.text + L"|";
        for (double v : {line.x, line.baselineY, line.width, line.leftEdge})
            add(v);
        for (const qvsim::MTextRun& r : line.runs) {
            texts += r.text + L"/";
            for (double v : {r.x, r.baselineDy, r.height, r.widthFactor, r.oblique, r.tracking})
                add(v);
        }
    }
    return out;
}

// A paragraph is parsed into storage kept from the one before, and its short words'
// boxes are kept: each one laid out after another answers what it answers first on a
// thread of its own, in another font, at a height one bit apart, slanted or not.
TEST_F(FastPaths, ParagraphsLaidOutOneAfterAnotherAnswerAsAlone)
{
    struct Setting {
        const qvsim::Font* font;
        double height, oblique;
    };
    const qvsim::Font& sans = qvsim::fontOf(nullptr, &db());
    const qvsim::Font& serif = qvsim::findFont(qvsim::FontSpec{"DejaVuSerif.ttf", ""});
    ASSERT_NE(&sans, &serif);
    const Setting settings[] = {
        {&sans, 2.5, 0.0}, {&serif, 2.5, 0.0}, {&sans, std::nextafter(2.5, 3.0), 0.0}, {&sans, 2.5, 0.2}};
    const std::vector<std::wstring> contents = {
        L"{\\pxi-3,l3,t3,8;a\tb\tc}\\P\\pxqc;centred",
        L"{\\fDejaVu Serif|b1;bold} \\S1/2; {\\H2x;\\A1;big} \\T2;wide",
        L"plain words\\Pin two paragraphs",
        L"\tone tab with no stops",
        L"{\\H3;{\\W2;groups left open",
        L"}}closing groups never opened",
        L"Room 12",
        L"",
    };
    struct Answer {
        std::vector<std::uint64_t> figures;
        std::wstring texts;
        std::uint64_t sizeBits[2];
    };
    auto answer = [](const std::wstring& c, const Setting& s) {
        Answer a;
        a.figures = figuresOf(qvsim::layoutMText(*s.font, c, s.height, 20.0, 1.0, 1.0, s.oblique), a.texts);
        const qvsim::MTextSize size = qvsim::measureMText(*s.font, c, s.height, 20.0, 1.0, 1.0, s.oblique);
        std::memcpy(&a.sizeBits[0], &size.actualWidth, sizeof(double));
        std::memcpy(&a.sizeBits[1], &size.actualHeight, sizeof(double));
        return a;
    };
    const std::size_t n = contents.size() * std::size(settings);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const std::wstring& first = contents[i % contents.size()];
            const std::wstring& then = contents[j % contents.size()];
            const Setting& before = settings[i / contents.size()];
            const Setting& now = settings[j / contents.size()];
            Answer alone;
            std::thread([&] { alone = answer(then, now); }).join();
            answer(first, before);
            const Answer after = answer(then, now);
            const std::string what = qvsim::toUtf8(then) + " (setting " + std::to_string(j / contents.size()) +
                                     ") after " + qvsim::toUtf8(first) + " (setting " +
                                     std::to_string(i / contents.size()) + ")";
            EXPECT_EQ(after.figures, alone.figures) << what;
            EXPECT_EQ(after.texts, alone.texts) << what;
            EXPECT_EQ(after.sizeBits[0], alone.sizeBits[0]) << what;
            EXPECT_EQ(after.sizeBits[1], alone.sizeBits[1]) << what;
        }
}

TEST_F(FastPaths, RememberedParagraphSizeFollowsEveryChange)
{
    expectSizeIsFresh("30", "as loaded");

    QvDbMText* m = nullptr;
    ASSERT_EQ(qvdbOpenObject(m, idOf("30"), QvDb::kForWrite), Qvhx::eOk);
    const double before = m->actualWidth();
    // Same length, other characters: the size must come from the new contents.
    const std::wstring contents = mtext("30").contents;
    ASSERT_EQ(m->setContents(std::wstring(contents.size(), L'W').c_str()), Qvhx::eOk);
    EXPECT_NE(m->actualWidth(), before);
    EXPECT_EQ(m->actualWidth(), freshLayout(mtext("30")).actualWidth);
    ASSERT_EQ(m->setTextHeight(7.0), Qvhx::eOk);
    EXPECT_EQ(m->actualHeight(), freshLayout(mtext("30")).actualHeight);
    ASSERT_EQ(m->setWidth(0.0), Qvhx::eOk);
    EXPECT_EQ(m->actualWidth(), freshLayout(mtext("30")).actualWidth);
    ASSERT_EQ(m->transformBy(QvGeMatrix3d::scaling(3.0)), Qvhx::eOk);
    EXPECT_EQ(m->actualWidth(), freshLayout(mtext("30")).actualWidth);
    m->close();

    // The style's width factor is part of what the size depends on.
    const int style = db().findStyle(L"Standard");
    ASSERT_GE(style, 0);
    db().styles()[static_cast<std::size_t>(style)].widthFactor = 0.5;
    expectSizeIsFresh("30", "after the style changed");

    // Undo brings back the state and a size that fits it.
    qvsim::beginCommand(db());
    ASSERT_EQ(qvdbOpenObject(m, idOf("31"), QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(m->setContents(L"something else entirely\\Pon two lines"), Qvhx::eOk);
    EXPECT_EQ(m->actualWidth(), freshLayout(mtext("31")).actualWidth);
    m->close();
    expectSizeIsFresh("31", "changed");
    qvsim::endCommand(db());
    ASSERT_TRUE(qvsim::undoLastCommand(db()));
    expectSizeIsFresh("31", "after undo");
    expectNothingHeld();
}

// The storage of a paragraph longer than what is kept between layouts is let go after
// it; the short one after it and the long one again answer as they do alone.
TEST_F(FastPaths, AVeryLongParagraphAndAShortOneAfterItAnswerAsAlone)
{
    const qvsim::Font& font = qvsim::fontOf(nullptr, &db());
    std::wstring longOne;
    for (int i = 0; i < 15000; ++i)
        longOne += i % 7 == 6 ? L"w\\P" : L"word ";
    ASSERT_GT(longOne.size(), 70000u);
    const std::wstring shortOne = L"{\\H2x;short} one";
    auto sizeOf = [&font](const std::wstring& c) {
        const qvsim::MTextSize s = qvsim::measureMText(font, c, 2.5, 40.0, 1.0, 1.0, 0.0);
        return std::pair{s.actualWidth, s.actualHeight};
    };
    std::pair<double, double> longAlone, shortAlone;
    std::thread([&] { longAlone = sizeOf(longOne); }).join();
    std::thread([&] { shortAlone = sizeOf(shortOne); }).join();
    EXPECT_EQ(sizeOf(longOne), longAlone);
    EXPECT_EQ(sizeOf(shortOne), shortAlone);
    EXPECT_EQ(sizeOf(longOne), longAlone);
    const qvsim::MTextLayout drawn = qvsim::layoutMText(font, longOne, 2.5, 40.0, 1.0, 1.0, 0.0);
    EXPECT_EQ(std::pair(drawn.actualWidth, drawn.actualHeight), longAlone);
}

// A picture lays every paragraph out; the size it found is the one a command asks for
// next, with no layout of its own.
TEST_F(FastPaths, APicturesLayoutKeepsTheParagraphsSize)
{
    const MTextRecord& m = mtext("30");
    m.sizeMemo = {};
    const qvsim::MTextLayout drawn = qvsim::layoutMTextRecord(m, &db());
    EXPECT_NE(m.sizeMemo.font, nullptr) << "the picture's layout kept no size";
    EXPECT_EQ(m.sizeMemo.actualWidth, drawn.actualWidth);
    EXPECT_EQ(m.sizeMemo.actualHeight, drawn.actualHeight);
    const qvsim::MTextSize measured = qvsim::measureMText(qvsim::fontOf(m.style, &db()), m.contents, m.textHeight,
                                                          m.width, m.lineSpacingFactor, 1.0, 0.0);
    const qvsim::TextStyle* style = db().styleOf(m.style);
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(style->widthFactor, 1.0);
    ASSERT_EQ(style->oblique, 0.0);
    EXPECT_EQ(qvsim::mtextSizeOf(m, &db()).actualWidth, measured.actualWidth);
    EXPECT_EQ(qvsim::mtextSizeOf(m, &db()).actualHeight, measured.actualHeight);
}

TEST_F(FastPaths, RememberedLineBoxIsTheFreshBox)
{
    const qvsim::Font& font = qvsim::fontOf(nullptr, &db());
    auto fresh = [&](const wchar_t* text, const qvsim::TextLineStyle& style) {
        std::u32string chars;
        qvsim::decodeDrawnChars(text, chars);
        return qvsim::measureCodePoints(font, chars, style);
    };
    auto same = [](const qvsim::TextLineBox& a, const qvsim::TextLineBox& b) {
        return a.xMin == b.xMin && a.xMax == b.xMax && a.yMin == b.yMin && a.yMax == b.yMax &&
               a.advance == b.advance && a.mirroredX == b.mirroredX && a.mirroredY == b.mirroredY;
    };
    const qvsim::TextLineStyle plain{2.5, 1.0, 0.0, false, false};
    const qvsim::TextLineStyle styles[] = {plain, {2.5, 1.0, 0.0, true, false}, {2.5, 1.0, 0.0, false, true},
                                           {3.0, 1.0, 0.0, false, false}, {2.5, 0.7, 0.0, false, false},
                                           {2.5, 1.0, 0.25, false, false}};
    // Each text and style after every other, so that a box kept from the call before
    // would show if it were answered for the wrong question.
    for (const wchar_t* text : {L"Label 12", L"Label 13", L"%%dLabel", L""})
        for (const qvsim::TextLineStyle& style : styles) {
            EXPECT_TRUE(same(qvsim::measureTextLine(font, text, style), fresh(text, style)));
            EXPECT_TRUE(same(qvsim::measureTextLine(font, text, style), fresh(text, style)));
            EXPECT_TRUE(same(qvsim::measureTextLine(font, L"Label 12", plain), fresh(L"Label 12", plain)));
        }
}

// A text's box is kept in the text with what it was measured from. Whatever changes
// (its characters, sizes, mirrors, style, an undo), or whatever a caller puts into the
// list it passes, the box answered is the box a fresh measure gives.
TEST_F(FastPaths, RememberedTextBoxFollowsEveryChange)
{
    const QvDbObjectId id = idOf("1B");
    auto record = [&]() -> const qvsim::TextRecord& { return qvsim::asTextRecord(*qvsim::resolveObjectId(id)); };
    auto fresh = [&](const qvsim::TextRecord& t, std::wstring_view text, double height) {
        std::u32string chars;
        qvsim::decodeDrawnChars(text, chars);
        qvsim::TextLineStyle style = qvsim::lineStyleOf(t);
        style.height = height;
        const qvsim::TextLineBox b = qvsim::measureCodePoints(qvsim::fontOf(t.style, &db()), chars, style);
        // qvedTextBox answers the corner the text starts from first.
        return t.mirrorX ? std::pair{b.xMax, b.xMin} : std::pair{b.xMin, b.xMax};
    };
    // The list as qvdbEntGet gives it, with `edit` applied, through qvedTextBox.
    auto boxOfList = [&](auto edit) {
        EntityName name = {0, 0};
        EXPECT_EQ(qvdbGetXelName(name, id), Qvhx::eOk);
        resbuf* list = qvdbEntGet(name);
        edit(list);
        QvGePoint3d a, b;
        EXPECT_EQ(qvedTextBox(list, a, b), ResultNormal);
        qvutRelRb(list);
        return std::pair{a.x, b.x};
    };
    auto asLoaded = [](resbuf*) {};
    auto expectFresh = [&](const char* when) {
        const qvsim::TextRecord& t = record();
        EXPECT_EQ(boxOfList(asLoaded), fresh(t, t.text, t.height)) << when;
        EXPECT_EQ(boxOfList(asLoaded), fresh(t, t.text, t.height)) << when << ", asked again";
        const qvsim::TextLineBox box = qvsim::measureTextRecord(t, &db());
        const qvsim::TextLineBox again = qvsim::measureTextRecord(t, &db());
        EXPECT_EQ(box.xMax, again.xMax) << when;
        EXPECT_EQ(t.mirrorX ? box.xMin : box.xMax, fresh(t, t.text, t.height).second) << when;
    };
    expectFresh("as loaded");

    // What a caller writes into the list is measured, not what the text holds; the
    // text's own box is still its own afterwards.
    auto findNode = [](resbuf* list, short code) {
        for (resbuf* n = list; n; n = n->rbnext)
            if (n->restype == code)
                return n;
        return static_cast<resbuf*>(nullptr);
    };
    EXPECT_EQ(boxOfList([&](resbuf* l) { findNode(l, 40)->resval.rreal = 7.0; }),
              fresh(record(), record().text, 7.0));
    EXPECT_EQ(boxOfList([&](resbuf* l) {
                  // The same number of characters, others in their place.
                  qvsim::setResString(findNode(l, 1), L"Centred!");
              }),
              fresh(record(), L"Centred!", record().height));
    expectFresh("after lists that differ from the text");

    QvDbText* text = nullptr;
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(text->setTextString(L"Centrers"), Qvhx::eOk);  // the same length
    text->close();
    expectFresh("after a new text of the same length");
    struct Change {
        const char* what;
        std::function<Qvhx::ErrorStatus(QvDbText*)> make;
    };
    const Change changes[] = {
        {"height", [](QvDbText* t) { return t->setHeight(4.0); }},
        {"width factor", [](QvDbText* t) { return t->setWidthFactor(0.6); }},
        {"oblique angle", [](QvDbText* t) { return t->setOblique(0.3); }},
        {"mirrored in X", [](QvDbText* t) { return t->mirrorInX(true); }},
        {"mirrored in Y", [](QvDbText* t) { return t->mirrorInY(true); }},
        {"style", [](QvDbText* t) { return t->setTextStyleName(L"Narrow"); }},
        {"scaled", [](QvDbText* t) { return t->transformBy(QvGeMatrix3d::scaling(2.0)); }},
    };
    for (const Change& c : changes) {
        ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
        ASSERT_EQ(c.make(text), Qvhx::eOk) << c.what;
        text->close();
        expectFresh(c.what);
    }

    // Undo brings back the text and a box that fits it.
    qvsim::beginCommand(db());
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(text->setTextString(L"Wwwwwwww"), Qvhx::eOk);
    text->close();
    expectFresh("changed in a command");
    qvsim::endCommand(db());
    ASSERT_TRUE(qvsim::undoLastCommand(db()));
    EXPECT_EQ(record().text, L"Centrers");
    expectFresh("after undo");
    expectNothingHeld();
}

// Upright text takes each glyph's extent from its metrics; it must be the extent the
// sheared-outline path answers for a shear of zero, to the bit, for every character
// kind: ink, blank, a code, one from the fallback font.
TEST_F(FastPaths, UprightGlyphExtentsAreTheShearedPathsAtZero)
{
    const qvsim::Font& font = qvsim::fontOf(nullptr, &db());
    for (const wchar_t* text : {L"Label 12", L"W j%%d", L"  ", L"\u0416x\u4E2D", L"(Ag)"}) {
        SCOPED_TRACE(qvsim::toUtf8(text));
        std::u32string chars;
        qvsim::decodeDrawnChars(text, chars);
        for (const double zero : {0.0, -0.0}) {
            const qvsim::TextLineStyle style{2.5, 0.8, zero, false, false};
            const qvsim::TextLineBox got = qvsim::measureCodePoints(font, chars, style);
            qvsim::Extent xs;
            double pen = 0.0;
            for (char32_t c : chars) {
                const qvsim::GlyphMetrics& g = font.glyph(c);
                if (g.hasInk) {
                    const qvsim::Extent e = font.shearedXExtent(c, 0.0);
                    xs.include(pen + e.min);
                    xs.include(pen + e.max);
                } else if (g.advance > 0.0) {
                    xs.include(pen);
                    xs.include(pen + g.advance);
                }
                pen += g.advance;
            }
            const double k = style.height / font.capHeight();
            EXPECT_EQ(got.xMin, xs.empty ? 0.0 : k * style.widthFactor * xs.min);
            EXPECT_EQ(got.xMax, xs.empty ? 0.0 : k * style.widthFactor * xs.max);
        }
    }
}

TEST_F(FastPaths, TranslationsFollowTheUcsAndTheEntitysPlane)
{
    EntityName flipped = {0, 0};  // 1F lies in the plane of normal 0,0,-1
    ASSERT_EQ(qvdbGetXelName(flipped, idOf("1F")), Qvhx::eOk);
    resbuf entity{}, ucs{}, world{};
    entity.restype = TypeEntityName;
    entity.resval.rlname[0] = flipped[0];
    entity.resval.rlname[1] = flipped[1];
    ucs.restype = world.restype = TypeShort;
    ucs.resval.rint = 1;
    world.resval.rint = 0;
    const QvGePoint3d p(3.0, -4.0, 5.0);

    auto expected = [&](const qvsim::Ucs& u) {
        QvGePoint3d q = p;
        return q.transformBy(qvsim::worldToUcs(u) * qvsim::entityToWorld(qvsim::resolveObjectId(idOf("1F"))->normal));
    };
    const qvsim::Ucs turned{{10.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}};
    // The same origin and x axis: only the y axis tells the remembered systems apart,
    // its last value included.
    const qvsim::Ucs upright{{10.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    for (const qvsim::Ucs& u : {qvsim::Ucs{}, turned, upright, qvsim::Ucs{}, turned, upright}) {
        db().setUcs(u);
        QvGePoint3d got;
        ASSERT_EQ(qvedTrans(p, &entity, &ucs, 0, got), ResultNormal);
        const QvGePoint3d want = expected(u);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.z, want.z);
        ASSERT_EQ(qvedTrans(p, &world, &world, 1, got), ResultNormal);
        EXPECT_EQ(got.x, p.x);
    }

    // A command that sets the UCS, undone and redone: each translation follows the UCS
    // the drawing has at that moment, never one remembered from before.
    auto expectFollows = [&](const qvsim::Ucs& u, const char* when) {
        QvGePoint3d got;
        ASSERT_EQ(qvedTrans(p, &entity, &ucs, 0, got), ResultNormal) << when;
        const QvGePoint3d want = expected(u);
        EXPECT_EQ(got.x, want.x) << when;
        EXPECT_EQ(got.y, want.y) << when;
        EXPECT_EQ(got.z, want.z) << when;
    };
    db().setUcs(upright);
    expectFollows(upright, "before the command");
    qvsim::beginCommand(db(), L"UCS");
    db().setUcs(turned);
    ASSERT_TRUE(qvsim::endCommand(db()));
    expectFollows(turned, "after the command");
    ASSERT_TRUE(qvsim::undoLastCommand(db()));
    expectFollows(upright, "undone");
    ASSERT_TRUE(qvsim::redoLastUndone(db()));
    expectFollows(turned, "redone");

    // The entity turned into another plane: its own system goes with it.
    QvDbEntity* text = nullptr;
    ASSERT_EQ(qvdbOpenObject(text, idOf("1F"), QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(text->transformBy(QvGeMatrix3d::rotation(1.0, QvGeVector3d(1.0, 0.0, 0.0))), Qvhx::eOk);
    text->close();
    db().setUcs(turned);
    QvGePoint3d got;
    ASSERT_EQ(qvedTrans(p, &entity, &ucs, 0, got), ResultNormal);
    const QvGePoint3d want = expected(turned);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
}

TEST_F(FastPaths, ListHandlesAndObjectHandlesAreTheHexText)
{
    auto record = qvsim::newRecord(qvsim::EntityKind::Line);
    record->handle = 0xFEDCBA9876543210ull;
    ASSERT_NE(db().appendToModelSpace(std::move(record)), nullptr);
    for (const char* handle : {"1A", "60", "FEDCBA9876543210"}) {
        EntityName name = {0, 0};
        ASSERT_EQ(qvdbGetXelName(name, idOf(handle)), Qvhx::eOk);
        resbuf* list = qvdbEntGet(name);
        const resbuf* group5 = list;
        while (group5 && group5->restype != 5)
            group5 = group5->rbnext;
        ASSERT_NE(group5, nullptr);
        EXPECT_EQ(qvsim::toUtf8(group5->resval.rstring), handle);
        qvutRelRb(list);

        QvDbObject* object = nullptr;
        ASSERT_EQ(qvdbOpenObject(object, idOf(handle), QvDb::kForRead), Qvhx::eOk);
        const wchar_t* text = object->handle();
        EXPECT_EQ(qvsim::toUtf8(text), handle);
        EXPECT_EQ(object->handle(), text) << "the same text for as long as the object";
        object->close();
    }
    expectNothingHeld();
}

TEST_F(FastPaths, ReusedNodesComeZeroedAndCounted)
{
    for (int round = 0; round < 3; ++round) {
        const double point[3] = {1, 2, 3};
        resbuf* list = qvutBuildList(1, L"text", 10, point, 40, 2.5, 70, 7, TypeNone);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(qvsim::accounting().resbufNodes, 4);
        qvutRelRb(list);
        EXPECT_EQ(qvsim::accounting().resbufNodes, 0);
        resbuf* node = qvutNewRb(TypePoint);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->rbnext, nullptr);
        EXPECT_EQ(node->resval.rpoint[0], 0.0);
        EXPECT_EQ(node->resval.rpoint[2], 0.0);
        qvutRelRb(node);
    }
    expectNothingHeld();
}

// Entity lists are cut from the pool's free nodes in one piece; held by the hundred
// (after an odd number of single nodes, from nodes whose values were all written), some
// are cut where the pool runs out and refills. Each comes whole, ended, zeroed where its groups leave a value unwritten,
// and written over by nothing the next list takes.
TEST_F(FastPaths, ListsCutFromThePoolAreWholeWhereverItRefills)
{
    EntityName name = {0, 0};
    ASSERT_EQ(qvdbGetXelName(name, idOf("1A")), Qvhx::eOk);
    resbuf* first = qvdbEntGet(name);
    ASSERT_NE(first, nullptr);
    std::vector<std::pair<short, double>> expected;  // each group's code and its first real
    for (const resbuf* n = first; n; n = n->rbnext)
        expected.emplace_back(n->restype, n->resval.rpoint[0]);
    qvutRelRb(first);

    // Nodes the pool gets back with every byte of their values written.
    std::vector<resbuf*> dirty;
    for (std::size_t i = 0; i < 300 * expected.size(); ++i) {
        dirty.push_back(qvutNewRb(Type3dPoint));
        ASSERT_NE(dirty.back(), nullptr);
        std::memset(&dirty.back()->resval, 0x5A, sizeof dirty.back()->resval);
    }
    for (resbuf* node : dirty)
        qvutRelRb(node);

    std::vector<resbuf*> singles;
    for (int i = 0; i < 7; ++i)
        singles.push_back(qvutNewRb(TypeShort));
    std::vector<resbuf*> lists;
    for (int i = 0; i < 300; ++i) {
        lists.push_back(qvdbEntGet(name));
        ASSERT_NE(lists.back(), nullptr);
    }
    EXPECT_EQ(qvsim::accounting().resbufNodes, static_cast<std::int64_t>(7 + 300 * expected.size()));
    for (resbuf* list : lists) {
        std::size_t i = 0;
        for (const resbuf* n = list; n; n = n->rbnext, ++i) {
            ASSERT_LT(i, expected.size());
            EXPECT_EQ(n->restype, expected[i].first);
            const qvsim::ResValueKind kind = qvsim::resValueKind(n->restype);
            if (kind == qvsim::ResValueKind::Short) {
                const std::string zeros(sizeof(n->resval) - sizeof(short), '\0');
                EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&n->resval) + sizeof(short), zeros.data(),
                                      zeros.size()),
                          0)
                    << "group " << n->restype << " is zeroed past its value";
            }
            if (kind == qvsim::ResValueKind::Real || kind == qvsim::ResValueKind::Point) {
                EXPECT_EQ(n->resval.rpoint[0], expected[i].second);
            }
        }
        EXPECT_EQ(i, expected.size());
    }
    for (resbuf* list : lists)
        qvutRelRb(list);
    for (resbuf* node : singles)
        qvutRelRb(node);
    expectNothingHeld();
}

}  // namespace

namespace {

// The loader's index of member names finds every field of a kind, and nothing else.
TEST(FieldIndex, FindsEachFieldNameAndOnlyThose)
{
    using qvsim::EntityKind;
    for (EntityKind kind : {EntityKind::Text, EntityKind::AttributeDefinition, EntityKind::Attribute,
                            EntityKind::MText, EntityKind::RText, EntityKind::BlockReference, EntityKind::Line}) {
        int found = 0;
        for (int f = 0; f < qvsim::kFieldCount; ++f) {
            const std::string name = qvsim::kFieldNames[f];
            const int got = qvsim::entityField(name, kind);
            EXPECT_TRUE(got == f || got == -1) << name;
            found += got == f ? 1 : 0;
            EXPECT_EQ(qvsim::entityField(name + "x", kind), -1) << name;
            EXPECT_EQ(qvsim::entityField(name.substr(0, name.size() - 1), kind), -1) << name;
            std::string otherFirst = name;
            otherFirst[0] = 'X';
            EXPECT_EQ(qvsim::entityField(otherFirst, kind), -1) << name;
        }
        EXPECT_GE(found, 7) << "every kind has the common fields and its own";
    }
    EXPECT_EQ(qvsim::entityField("", EntityKind::Text), -1);
    EXPECT_EQ(qvsim::entityField("text", EntityKind::Text), qvsim::kText);
    EXPECT_EQ(qvsim::entityField("text", EntityKind::Line), -1);
}

}  // namespace
