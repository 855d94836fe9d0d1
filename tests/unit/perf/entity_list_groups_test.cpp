// A drawing text's entity list, group by group, is the list qvutBuildList makes from the
// record's own values worked out the plain way: handles of every number of digits, layer
// and style names of every length, met in any order, in lists kept whole and fresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "hostsim/db/resbuf_nodes.h"
#include "hostsim/geometry/coords.h"
#include "tests/support/host_fixture.h"

namespace {

// The hex digits of a handle, from the last, turned round.
std::wstring plainHex(std::uint64_t h)
{
    std::wstring digits;
    for (std::uint64_t v = h; digits.empty() || v != 0; v >>= 4)
        digits += L"0123456789ABCDEF"[v & 0xF];
    return std::wstring(digits.rbegin(), digits.rend());
}

// A point in a text's own system, through the matrix made for its normal.
QvGePoint3d plainOwn(const QvGePoint3d& world, const QvGeVector3d& normal)
{
    QvGePoint3d p = world;
    return p.transformBy(qvsim::worldToEntity(normal));
}

const wchar_t* charsOf(qvsim::NameRef name) { return name ? name->c_str() : L""; }

// The list of the text as nodes made one by one and zeroed first give it.
resbuf* plainList(const qvsim::TextRecord& t)
{
    EntityName name = {0, 0};
    qvsim::entityNameOf(qvsim::objectIdOf(t), name);
    const std::wstring handle = plainHex(t.handle);
    const QvGePoint3d p10 = plainOwn(t.position, t.normal), p11 = plainOwn(t.alignment, t.normal);
    const double at10[3] = {p10.x, p10.y, p10.z}, at11[3] = {p11.x, p11.y, p11.z};
    const double normal[3] = {t.normal.x, t.normal.y, t.normal.z};
    return qvutBuildList(-1, name, 0, qvsim::typeNameOf(t), 5, handle.c_str(), 8, charsOf(t.layer), 10, at10, 11, at11,
                         40, t.height, 41, t.widthFactor, 50, t.rotation, 51, t.oblique, 7, charsOf(t.style), 1,
                         t.text.c_str(), 71, (t.mirrorX ? 2 : 0) | (t.mirrorY ? 4 : 0), 72, int{t.horzMode}, 73,
                         int{t.vertMode}, 210, normal, TypeNone);
}

// Each node the same as a module reads it: its code and the spare bytes after it, its
// value's bytes, a string as the characters it points to.
void expectSameList(const resbuf* got, const resbuf* want)
{
    for (; got && want; got = got->rbnext, want = want->rbnext) {
        SCOPED_TRACE(want->restype);
        ASSERT_EQ(std::memcmp(reinterpret_cast<const char*>(got) + sizeof(resbuf*),
                              reinterpret_cast<const char*>(want) + sizeof(resbuf*), sizeof(std::uint64_t)),
                  0)
            << "the code word";
        std::size_t from = 0;
        if (qvsim::resValueKind(want->restype) == qvsim::ResValueKind::String) {
            ASSERT_NE(got->resval.rstring, nullptr);
            EXPECT_STREQ(got->resval.rstring, want->resval.rstring);
            from = sizeof(wchar_t*);
        }
        EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&got->resval) + from,
                              reinterpret_cast<const char*>(&want->resval) + from, sizeof(QvResVal) - from),
                  0)
            << "the value's bytes";
    }
    EXPECT_EQ(got, nullptr) << "a group too many";
    EXPECT_EQ(want, nullptr) << "a group too few";
}

class TextListGroups : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        newDocument();
        m_text = &qvsim::asTextRecord(*db().appendToModelSpace(qvsim::newRecord(qvsim::EntityKind::Text)));
        m_text->text = L"Some words";
        m_text->position = QvGePoint3d(-0.0, 12.5, 0.0);
        m_text->alignment = QvGePoint3d(3.0, -0.0, -0.0);
        m_text->height = 2.5;
        m_text->rotation = 0.25;
        m_text->mirrorX = true;
        m_text->horzMode = 1;
        m_text->vertMode = 2;
    }
    resbuf* listOfText()
    {
        EntityName name = {0, 0};
        EXPECT_EQ(qvdbGetXelName(name, qvsim::objectIdOf(*m_text)), Qvhx::eOk);
        return qvdbEntGet(name);
    }
    // The text's list as qvdbEntGet gives it, checked against the plain list; released
    // after, so that the next is the list kept whole.
    void expectPlainList()
    {
        resbuf* want = plainList(*m_text);
        resbuf* got = listOfText();
        ASSERT_NE(got, nullptr);
        expectSameList(got, want);
        qvutRelRb(got);
        qvutRelRb(want);
    }
    qvsim::TextRecord* m_text = nullptr;
};

// Every number of digits at its smallest, its largest and a mixed value, each in a list
// kept whole and in one made while another is held.
TEST_F(TextListGroups, HandlesOfEveryLengthAreTheirHexDigits)
{
    std::vector<std::uint64_t> handles = {0};
    for (int digits = 1; digits <= 16; ++digits) {
        const int bits = 4 * digits;
        handles.push_back(std::uint64_t{1} << (bits - 4));
        handles.push_back(bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1);
        handles.push_back(0xF1E2D3C4B5A69788ull >> (64 - bits));
    }
    for (std::uint64_t h : handles) {
        SCOPED_TRACE(h);
        m_text->handle = h;
        expectPlainList();
        expectPlainList();
        resbuf* held = listOfText();
        expectPlainList();
        qvutRelRb(held);
    }
    expectNothingHeld();
}

// Layer and style names short enough to be kept and too long for it (inline or on the
// heap), empty, null, or holding a zero, met again, in turn and three in a round.
TEST_F(TextListGroups, LayerAndStyleSpellingsInAnyOrderAreTheirNames)
{
    using qvsim::internName;
    const qvsim::NameRef zero = internName(L"0"), standard = internName(L"Standard"),
                         eleven = internName(std::wstring(11, L'E')), twelve = internName(std::wstring(12, L'T')),
                         longest = internName(std::wstring(23, L'L')), heap = internName(std::wstring(24, L'H')),
                         empty = internName(L""), withZero = internName(std::wstring(L"AB\0CD", 5)),
                         narrow = internName(L"Narrow");
    const struct {
        qvsim::NameRef layer, style;
    } order[] = {
        {zero, standard},  {zero, standard},  {zero, narrow},   {zero, standard}, {zero, narrow},
        {eleven, narrow},  {twelve, standard}, {zero, narrow},  {longest, heap},  {heap, longest},
        {zero, standard},  {eleven, eleven},  {empty, nullptr}, {zero, standard}, {nullptr, empty},
        {withZero, zero},  {zero, withZero},  {narrow, twelve}, {standard, eleven}, {zero, narrow},
        {eleven, standard}, {narrow, zero},   {zero, eleven},   {eleven, narrow}, {narrow, standard},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& o : order) {
            SCOPED_TRACE(std::wstring(charsOf(o.layer)) + L" / " + charsOf(o.style));
            m_text->layer = o.layer;
            m_text->style = o.style;
            expectPlainList();
            if (round == 1) {
                resbuf* held = listOfText();
                expectPlainList();
                qvutRelRb(held);
            }
        }
    }
    expectNothingHeld();
}

// A normal off the world's, and the world's turned over: the points through the kept
// matrix that is not the unit one, and back to the unit one.
TEST_F(TextListGroups, PointsOfEveryNormalAreThoseOfItsMatrix)
{
    for (const QvGeVector3d& n : {QvGeVector3d(0, 0, 1), QvGeVector3d(0.6, 0, 0.8), QvGeVector3d(0, 0, -1),
                                  QvGeVector3d(0, 0, 1), QvGeVector3d(-0.0, 0.0, 1.0)}) {
        SCOPED_TRACE(n.x);
        m_text->normal = n;
        expectPlainList();
        expectPlainList();
    }
    expectNothingHeld();
}

}  // namespace
