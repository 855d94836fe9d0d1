// The shortcuts of a single-line text's box and list answer what the plain way answers:
// a list read by the layout qvdbEntGet gives it, the font found from the style already
// found, short strings copied into a list's nodes, the one-node lists of a translation,
// and the kept rotation of its corners.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/base/accounting.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/resbuf_nodes.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/geometry/text_codes.h"
#include "tests/support/host_fixture.h"

namespace {

struct Box {
    double x0, y0, x1, y1;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << '(' << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ')';
}

class TextBoxShortcuts : public qvtest::HostFixture {
protected:
    // An entity name held by value.
    struct Name {
        std::int64_t words[2];
        const std::int64_t* data() const { return words; }
    };
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
    Name nameOf(const char* handle)
    {
        EntityName name = {0, 0};
        EXPECT_EQ(qvdbGetXelName(name, idOf(handle)), Qvhx::eOk);
        return {name[0], name[1]};
    }
    // The box a fresh measure gives, with no memo, in the order qvedTextBox answers it.
    Box fresh(const wchar_t* style, std::wstring_view text, const qvsim::TextLineStyle& line)
    {
        std::u32string chars;
        qvsim::decodeDrawnChars(text, chars);
        const int i = db().findStyle(style);
        const qvsim::NameRef ref = i >= 0 ? db().styles()[static_cast<std::size_t>(i)].name : nullptr;
        const qvsim::TextLineBox b = qvsim::measureCodePoints(qvsim::fontOf(ref, &db()), chars, line);
        return line.mirrorX ? Box{b.xMax, b.yMin, b.xMin, b.yMax} : Box{b.xMin, b.yMin, b.xMax, b.yMax};
    }
    // qvedTextBox of the text's list as qvdbEntGet gives it, with `edit` applied.
    Box boxOf(const char* handle, const std::function<resbuf*(resbuf*)>& edit, int* status = nullptr)
    {
        const Name name = nameOf(handle);
        resbuf* list = edit(qvdbEntGet(name.data()));
        QvGePoint3d a, b;
        const int rc = qvedTextBox(list, a, b);
        if (status)
            *status = rc;
        else
            EXPECT_EQ(rc, ResultNormal);
        qvutRelRb(list);
        return {a.x, a.y, b.x, b.y};
    }
    static resbuf* node(resbuf* list, short code) { return qvtest::groupNode(list, code); }
    static resbuf* lastOf(resbuf* list)
    {
        while (list->rbnext)
            list = list->rbnext;
        return list;
    }
    static resbuf* realNode(short code, double value)
    {
        resbuf* n = qvutNewRb(TypeReal);
        n->restype = code;
        n->resval.rreal = value;
        return n;
    }
};

const std::function<resbuf*(resbuf*)> kAsGiven = [](resbuf* l) { return l; };

// Every group the box reads, changed in the list a text's own layout gives, is the one
// measured: each is read from its own place (1B is in the Standard style, 2.5 high).
TEST_F(TextBoxShortcuts, EachGroupOfATextsOwnListIsReadFromItsPlace)
{
    const qvsim::TextRecord& t = qvsim::asTextRecord(*qvsim::resolveObjectId(idOf("1B")));
    const qvsim::TextLineStyle own = qvsim::lineStyleOf(t);
    const std::wstring text = t.text;
    ASSERT_EQ(boxOf("1B", kAsGiven), fresh(L"Standard", text, own));

    struct Case {
        const char* what;
        std::function<void(resbuf*)> edit;
        const wchar_t* style;
        std::wstring text;
        qvsim::TextLineStyle line;
    };
    auto with = [&](auto change) {
        qvsim::TextLineStyle l = own;
        change(l);
        return l;
    };
    const double oneBitHigher = std::nextafter(own.height, 10.0);
    const Case cases[] = {
        {"height one bit higher", [&](resbuf* l) { node(l, 40)->resval.rreal = oneBitHigher; }, L"Standard", text,
         with([&](auto& l) { l.height = oneBitHigher; })},
        {"width factor", [](resbuf* l) { node(l, 41)->resval.rreal = 0.5; }, L"Standard", text,
         with([](auto& l) { l.widthFactor = 0.5; })},
        {"oblique angle", [](resbuf* l) { node(l, 51)->resval.rreal = 0.4; }, L"Standard", text,
         with([](auto& l) { l.oblique = 0.4; })},
        {"backward", [](resbuf* l) { node(l, 71)->resval.rint = 2; }, L"Standard", text,
         with([](auto& l) { l.mirrorX = true; })},
        {"another style's font", [](resbuf* l) { qvsim::setResString(node(l, 7), L"Narrow"); }, L"Narrow", text,
         own},
        {"other characters", [](resbuf* l) { qvsim::setResString(node(l, 1), L"Wide WWW"); }, L"Standard",
         L"Wide WWW", own},
    };
    for (const Case& c : cases) {
        const Box want = fresh(c.style, c.text, c.line);
        ASSERT_NE(want, fresh(L"Standard", text, own)) << c.what << ": the case must change the box";
        EXPECT_EQ(boxOf("1B",
                        [&](resbuf* l) {
                            c.edit(l);
                            return l;
                        }),
                  want)
            << c.what;
        EXPECT_EQ(boxOf("1B", kAsGiven), fresh(L"Standard", text, own)) << "after " << c.what;
    }
}

// The first group of each code is the one measured, whether or not the list starts in a
// text's own layout: a group put in front, one added at the end, or the list's order
// changed.
TEST_F(TextBoxShortcuts, TheFirstGroupOfACodeIsMeasuredInAnyOrder)
{
    const qvsim::TextRecord& t = qvsim::asTextRecord(*qvsim::resolveObjectId(idOf("1B")));
    const qvsim::TextLineStyle own = qvsim::lineStyleOf(t);
    const std::wstring text = t.text;
    qvsim::TextLineStyle taller = own;
    taller.height = 7.0;

    // A height in front of the list.
    EXPECT_EQ(boxOf("1B",
                    [](resbuf* l) {
                        resbuf* first = realNode(40, 7.0);
                        first->rbnext = l;
                        return first;
                    }),
              fresh(L"Standard", text, taller));
    // A second height at the end, after the list's own.
    EXPECT_EQ(boxOf("1B",
                    [](resbuf* l) {
                        lastOf(l)->rbnext = realNode(40, 7.0);
                        return l;
                    }),
              fresh(L"Standard", text, own));
    // The handle moved to the end: the layout no longer holds, every group is still read.
    EXPECT_EQ(boxOf("1B",
                    [](resbuf* l) {
                        resbuf* handle = l->rbnext->rbnext;
                        l->rbnext->rbnext = handle->rbnext;
                        handle->rbnext = nullptr;
                        lastOf(l)->rbnext = handle;
                        node(l, 40)->resval.rreal = 7.0;
                        return l;
                    }),
              fresh(L"Standard", text, taller));
    // The list cut after its flags (the groups after them are not needed), and cut
    // before them (no mirror).
    for (short last : {short{71}, short{1}}) {
        EXPECT_EQ(boxOf("1B",
                        [last](resbuf* l) {
                            resbuf* n = node(l, last);
                            qvutRelRb(n->rbnext);
                            n->rbnext = nullptr;
                            return l;
                        }),
                  fresh(L"Standard", text, own))
            << "cut after group " << last;
    }
    expectNothingHeld();
}

// The type name is compared whole: a text's three kinds are measured, a name that
// only starts like one, or is cut short, is refused.
TEST_F(TextBoxShortcuts, OnlyTheSingleLineKindsAreMeasured)
{
    const struct {
        const wchar_t* type;
        int status;
    } cases[] = {
        {L"TEXT", ResultNormal}, {L"ATTDEF", ResultNormal}, {L"ATTRIB", ResultNormal}, {L"TEX", ResultError},
        {L"TEXTS", ResultError}, {L"text", ResultError},    {L"MTEXT", ResultError},   {L"", ResultError},
        {L"ATTRIBS", ResultError},
    };
    for (const auto& c : cases) {
        int status = 0;
        boxOf(
            "1B",
            [&](resbuf* l) {
                qvsim::setResString(node(l, 0), c.type);
                return l;
            },
            &status);
        EXPECT_EQ(status, c.status) << "type \"" << std::string(c.type, c.type + std::wcslen(c.type)) << '"';
    }
}

// A style's font changed in the table between two boxes of the same text, by the
// record's own style and by a name the list spells otherwise: the box follows the font.
TEST_F(TextBoxShortcuts, AStylesFontChangedBetweenTwoBoxesIsTheFontMeasured)
{
    const qvsim::TextRecord& t = qvsim::asTextRecord(*qvsim::resolveObjectId(idOf("1A")));
    const qvsim::TextLineStyle own = qvsim::lineStyleOf(t);
    const std::wstring text = t.text;
    const int standard = db().findStyle(L"Standard");
    ASSERT_GE(standard, 0);
    std::string& font = db().styles()[static_cast<std::size_t>(standard)].font;
    const std::string shipped = font;
    const Box before = fresh(L"Standard", text, own);
    auto spelled = [](const wchar_t* name) {
        return [name](resbuf* l) {
            qvsim::setResString(node(l, 7), name);
            return l;
        };
    };
    for (const auto& edit : {kAsGiven, std::function<resbuf*(resbuf*)>(spelled(L"STANDARD"))}) {
        ASSERT_EQ(boxOf("1A", edit), before);
        font = "DejaVuSansCondensed.ttf";
        const Box condensed = fresh(L"Standard", text, own);
        ASSERT_NE(condensed, before);
        EXPECT_EQ(boxOf("1A", edit), condensed);
        EXPECT_EQ(qvsim::measureTextRecord(t, &db()).xMax, condensed.x1);
        font = shipped;
        EXPECT_EQ(boxOf("1A", edit), before);
    }
    // A style the drawing lacks is measured in the fallback font, as no style is.
    EXPECT_EQ(boxOf("1A", spelled(L"Missing")), fresh(L"Missing", text, own));
}

// A list's strings of every length come back whole, and the copy into a node's own
// storage writes nothing past the string's end.
TEST_F(TextBoxShortcuts, ShortStringsOfEveryLengthAreCopiedWhole)
{
    for (std::size_t n = 0; n <= qvsim::kInlineStringChars + 8; ++n) {
        std::wstring s;
        for (std::size_t i = 0; i < n; ++i)
            s += static_cast<wchar_t>(L'a' + static_cast<wchar_t>(i % 26));
        resbuf* node = qvutNewRb(1);
        ASSERT_NE(node, nullptr);
        if (n < qvsim::kInlineStringChars) {
            wchar_t* storage = qvsim::inlineStorageOf(node);
            for (std::size_t i = 0; i < qvsim::kInlineStringChars; ++i)
                storage[i] = L'#';
            qvsim::setResString(node, s);
            EXPECT_EQ(node->resval.rstring, storage) << n;
            for (std::size_t i = n + 1; i < qvsim::kInlineStringChars; ++i)
                EXPECT_EQ(storage[i], L'#') << "written past a string of " << n;
        } else {
            qvsim::setResString(node, s);
        }
        EXPECT_EQ(std::wstring(node->resval.rstring), s) << n;
        qvutRelRb(node);

        QvDbText* text = nullptr;
        ASSERT_EQ(qvdbOpenObject(text, idOf("1B"), QvDb::kForWrite), Qvhx::eOk);
        ASSERT_EQ(text->setTextString(s.c_str()), Qvhx::eOk);
        text->close();
        const Name name = nameOf("1B");
        resbuf* list = qvdbEntGet(name.data());
        EXPECT_EQ(std::wstring(TextBoxShortcuts::node(list, 1)->resval.rstring), s) << n;
        EXPECT_EQ(std::wstring(TextBoxShortcuts::node(list, 7)->resval.rstring), L"Standard");
        EXPECT_EQ(std::wstring(TextBoxShortcuts::node(list, 0)->resval.rstring), L"TEXT");
        qvutRelRb(list);
    }
    expectNothingHeld();
}

// The two codes of a translation's one-node lists are made and released with no look-up
// of their kind; every other code is still looked up, group 0 handed over as its type
// code is still stored as group 0, and a one-node list holding a string on the heap
// still releases it (the sanitizer build reports one that is not).
TEST(OneNodeLists, EachCodeComesTypedZeroedAndCountedAndGoesBack)
{
    const struct {
        int code;
        int stored;  // 0 with no node
        bool made;
    } cases[] = {
        {TypeShort, TypeShort, true}, {TypeEntityName, TypeEntityName, true}, {TypeLong, TypeLong, true},
        {TypeString, TypeString, true}, {TypeDxf0, 0, true}, {TypeReal, TypeReal, true},
        {1, 1, true}, {-1, -1, true}, {5099, 0, false}, {TypeShort + 0x10000, 0, false},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            resbuf* node = qvutNewRb(c.code);
            if (!c.made) {
                EXPECT_EQ(node, nullptr) << c.code;
                continue;
            }
            ASSERT_NE(node, nullptr) << c.code;
            EXPECT_EQ(node->restype, c.stored) << c.code;
            EXPECT_EQ(node->rbnext, nullptr) << c.code;
            EXPECT_EQ(node->resval.rlname[0], 0) << c.code;
            EXPECT_EQ(node->resval.rlname[1], 0) << c.code;
            EXPECT_EQ(qvsim::accounting().resbufNodes, 1) << c.code;
            // Written as a module writes them, then released.
            if (c.code == TypeShort)
                node->resval.rint = 1;
            else if (c.code == TypeEntityName)
                node->resval.rlname[0] = node->resval.rlname[1] = -1;
            else if (c.code == TypeString || c.code == TypeDxf0 || c.code == 1)
                qvsim::setResString(node, std::wstring(qvsim::kInlineStringChars + 5, L'x'));
            EXPECT_EQ(qvutRelRb(node), ResultNormal);
            EXPECT_EQ(qvsim::accounting().resbufNodes, 0) << c.code;
        }
    // A list of two made of the translation's codes goes back whole too.
    resbuf* two = qvutNewRb(TypeShort);
    two->rbnext = qvutNewRb(TypeEntityName);
    EXPECT_EQ(qvsim::accounting().resbufNodes, 2);
    qvutRelRb(two);
    EXPECT_EQ(qvsim::accounting().resbufNodes, 0);
}

// A text's corners are turned by the rotation kept from the corner before: each turn,
// one value of it a hair apart from the turn before, is the turn a fresh matrix makes.
TEST(KeptRotation, EachTurnIsTheFreshMatrixsTurn)
{
    const QvGeVector3d z = QvGeVector3d::kZAxis;
    const QvGePoint3d o = QvGePoint3d::kOrigin;
    const double a = 0.7, up = a + 1e-12;
    const QvGePoint3d c(2.0, -1.0, 0.0);
    const struct {
        double angle;
        QvGeVector3d axis;
        QvGePoint3d centre;
    } turns[] = {
        {a, z, o},
        {a, z, o},
        {up, z, o},
        {a, z, o},
        {a, -z, o},
        {a, QvGeVector3d(1.0, 0.0, 1.0), o},
        {a, QvGeVector3d(1.0, 0.0, 1.0), QvGePoint3d(0.0, 0.0, 1.0)},
        {a, z, c},
        {a, z, QvGePoint3d(c.x, c.y + 1e-9, 0.0)},
        {a, z, o},
    };
    const QvGePoint3d corner(1203.25, -1.5, 0.0);
    QvGePoint3d before(0.0, 0.0, 0.0);
    for (const auto& t : turns) {
        QvGePoint3d turned = corner;
        turned.rotateBy(t.angle, t.axis, t.centre);
        QvGePoint3d fresh = corner;
        fresh.transformBy(QvGeMatrix3d::rotation(t.angle, t.axis, t.centre));
        EXPECT_EQ(turned.x, fresh.x);
        EXPECT_EQ(turned.y, fresh.y);
        EXPECT_EQ(turned.z, fresh.z);
        // Each turn but the repeated first answers apart from the one before, so that a
        // turn kept from before would show.
        if (&t != &turns[1]) {
            EXPECT_TRUE(fresh.x != before.x || fresh.y != before.y || fresh.z != before.z) << "turn " << (&t - turns);
        }
        before = fresh;
    }
}

}  // namespace
