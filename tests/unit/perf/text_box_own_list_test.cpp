// A text's own list, however a module edits it, gets the box the whole way gives: the
// same list with its type group moved to the end (which no short way reads) is the
// reference, compared to the bit, status included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <functional>
#include <limits>
#include <string>

#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/resbuf_nodes.h"
#include "hostsim/faults/faults.h"
#include "tests/support/host_fixture.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Answer {
    int status;
    QvGePoint3d lowerLeft, upperRight;
};

class TextBoxOwnList : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");  // 1B in Standard, 1D in Narrow
    }
    static resbuf* node(resbuf* list, short code) { return qvtest::groupNode(list, code); }
    // qvedTextBox of the text's list as qvdbEntGet gives it, edited; with `wholeWay`, the
    // type group (the list's second) is moved to the end first.
    Answer boxOf(const char* handle, const std::function<void(resbuf*)>& edit, bool wholeWay)
    {
        EntityName name = {0, 0};
        EXPECT_EQ(qvdbGetXelName(name, idOf(handle)), Qvhx::eOk);
        resbuf* list = qvdbEntGet(name);
        edit(list);
        if (wholeWay) {
            resbuf* type = list->rbnext;
            list->rbnext = type->rbnext;
            resbuf* last = list;
            while (last->rbnext)
                last = last->rbnext;
            last->rbnext = type;
            type->rbnext = nullptr;
        }
        Answer a{};
        a.lowerLeft = QvGePoint3d(7.0, 7.0, 7.0);
        a.upperRight = QvGePoint3d(7.0, 7.0, 7.0);
        a.status = qvedTextBox(list, a.lowerLeft, a.upperRight);
        qvutRelRb(list);
        return a;
    }
    static void expectSame(const Answer& got, const Answer& want, const std::string& what)
    {
        EXPECT_EQ(got.status, want.status) << what;
        EXPECT_EQ(std::memcmp(&got.lowerLeft, &want.lowerLeft, sizeof got.lowerLeft), 0) << what << ": first corner";
        EXPECT_EQ(std::memcmp(&got.upperRight, &want.upperRight, sizeof got.upperRight), 0)
            << what << ": second corner";
    }
};

TEST_F(TextBoxOwnList, EveryEditAnswersAsTheWholeWay)
{
    EntityName otherName = {0, 0};
    ASSERT_EQ(qvdbGetXelName(otherName, idOf("1A")), Qvhx::eOk);
    // Strings taken away are first made short, so that none is left on the heap.
    auto noString = [](short code) {
        return [code](resbuf* l) {
            qvsim::setResString(node(l, code), std::wstring(L"x"));
            node(l, code)->resval.rstring = nullptr;
        };
    };
    auto real = [](short code, double value) { return [=](resbuf* l) { node(l, code)->resval.rreal = value; }; };
    auto chars = [](short code, std::wstring s) {
        return [=](resbuf* l) { qvsim::setResString(node(l, code), s); };
    };
    const struct {
        const char* what;
        std::function<void(resbuf*)> edit;
    } cases[] = {
        {"as given", [](resbuf*) {}},
        {"no type name", noString(0)},
        {"a paragraph's type name", chars(0, L"MTEXT")},
        {"an attribute's type name", chars(0, L"ATTRIB")},
        {"no characters", noString(1)},
        {"other characters", chars(1, L"Other")},
        {"no characters at all", chars(1, L"")},
        {"no style name", noString(7)},
        {"the other style", chars(7, L"Narrow")},
        {"the Standard style", chars(7, L"Standard")},
        {"a missing style", chars(7, L"Missing")},
        {"a style spelled in capitals", chars(7, L"STANDARD")},
        {"height one bit higher",
         [](resbuf* l) { node(l, 40)->resval.rreal = std::nextafter(node(l, 40)->resval.rreal, kInf); }},
        {"no height", real(40, 0.0)},
        {"a height below zero", real(40, -1.0)},
        {"an infinite height", real(40, kInf)},
        {"a NaN height", real(40, kNaN)},
        {"a NaN width factor", real(41, kNaN)},
        {"no width factor", real(41, 0.0)},
        {"half the width", real(41, 0.5)},
        {"an infinite oblique angle", real(51, -kInf)},
        {"an oblique angle", real(51, 0.3)},
        {"backward", [](resbuf* l) { node(l, 71)->resval.rint = 2; }},
        {"upside down", [](resbuf* l) { node(l, 71)->resval.rint = 4; }},
        {"both", [](resbuf* l) { node(l, 71)->resval.rint = 6; }},
        {"another text's name",
         [&](resbuf* l) {
             l->resval.rlname[0] = otherName[0];
             l->resval.rlname[1] = otherName[1];
         }},
        {"a name of no entity", [](resbuf* l) { l->resval.rlname[1] ^= 1; }},
    };
    for (const char* handle : {"1B", "1D"})
        for (const auto& c : cases) {
            const std::string what = std::string(handle) + ", " + c.what;
            // The short way first and last, so that a memo it leaves is met by the other.
            const Answer first = boxOf(handle, c.edit, false);
            const Answer want = boxOf(handle, c.edit, true);
            expectSame(first, want, what);
            expectSame(boxOf(handle, c.edit, false), want, what + ", again");
        }

    // A style of an odd length, whose last character is compared on its own: the list
    // spelling it, and spellings that differ in their last character or run on.
    qvsim::TextStyle odd;
    odd.name = qvsim::internName(L"Odd");
    odd.font = "DejaVuSansCondensed.ttf";  // a font that a missing style is not measured in
    db().styles().push_back(odd);
    qvsim::TextRecord& own = qvsim::asTextRecord(*qvsim::resolveObjectId(idOf("1B")));
    const qvsim::NameRef ownStyle = own.style;
    own.style = odd.name;
    for (const wchar_t* spelling : {L"Odd", L"Odx", L"Od", L"Oddd", L"Odd"}) {
        const auto spell = chars(7, spelling);
        const std::string what = "spelled " + std::string(spelling, spelling + std::wcslen(spelling));
        const Answer first = boxOf("1B", spell, false);
        expectSame(first, boxOf("1B", spell, true), what);
    }
    EXPECT_NE(boxOf("1B", chars(7, L"Odd"), false).upperRight.x, boxOf("1B", chars(7, L"Odx"), false).upperRight.x)
        << "the fonts must tell the spellings apart";
    own.style = ownStyle;

    // An erased text's list, and its list with a fault armed for the box or counting.
    QvDbImpObject* record = qvsim::resolveObjectId(idOf("1B"));
    const auto erase = [&](resbuf*) { db().setErased(*record, true); };
    const Answer erased = boxOf("1B", erase, false);
    db().setErased(*record, false);
    expectSame(erased, boxOf("1B", erase, true), "erased");
    db().setErased(*record, false);
    qvsim::armFault(qvsim::Fault::TextBox, 1);
    EXPECT_EQ(boxOf("1B", [](resbuf*) {}, false).status, ResultError) << "a fault armed";
    qvsim::disarmFaults();
    qvsim::armFault(qvsim::Fault::TextBox, 1000);
    expectSame(boxOf("1B", [](resbuf*) {}, false), boxOf("1B", [](resbuf*) {}, true), "a fault counting");
    qvsim::disarmFaults();
    expectNothingHeld();
}

}  // namespace
