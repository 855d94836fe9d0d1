// A move or scale of a text or a paragraph made in one step answers what the check and the
// change made apart answer, to the bit, for matrices told apart by their entries' bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "hostsim/db/record_fields.h"
#include "hostsim/db/records.h"
#include "hostsim/db/transforms.h"

namespace {

using qvsim::EntityKind;

// Pairs a list of text and paragraph records with a table of matrices and changes each pair two
// ways, on separate clones: by checkTransform followed by transformRecord, and by
// transformIfAccepted alone. The status and the resulting record must agree, numbers by their
// bits. The table is built by spoiling one entry or a few of a plain move or scale, so many of its
// matrices are near misses of an accepted one. A second test tallies the statuses of the two-step
// way, so that the comparison cannot pass on a table that misses a kind of answer.
QvGeMatrix3d withEntry(QvGeMatrix3d m, int r, int c, double v)
{
    m.entry[r][c] = v;
    return m;
}

struct NamedMatrix {
    const char* name;
    QvGeMatrix3d m;
};

std::vector<NamedMatrix> matrices()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const QvGePoint3d base(1.0, 2.0, 0.0);
    const QvGeMatrix3d move = QvGeMatrix3d::translation(QvGeVector3d(0.5, -0.25, 3.0));
    const QvGeMatrix3d scale = QvGeMatrix3d::scaling(2.0, base);
    // -0.0 equals 0.0 under == but has other bits, so a matrix test made on bits must still give
    // the right answer for it. The loop stays within the upper 3 by 3 entries and leaves the
    // translation column and the bottom row as they were.
    QvGeMatrix3d negativeZeros = scale;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c)
                negativeZeros.entry[r][c] = -0.0;
    // The large scales overflow at different places. A scale of 1e103 has a determinant of 1e309,
    // past the largest double of about 1.8e308. A scale of 1e100 has a finite determinant of
    // 1e300, but takes a width of 1e300 to 1e400. The move by 1.7e308 is finite itself and
    // overflows when added to a location already at 1.7e308.
    return {
        {"identity", QvGeMatrix3d()},
        {"a move", move},
        {"a move by zeros of both signs", QvGeMatrix3d::translation(QvGeVector3d(-0.0, 0.0, -0.0))},
        {"a scale", scale},
        {"a scale whose other entries are negative zeros", negativeZeros},
        {"the smallest number off the diagonal", withEntry(scale, 1, 0, tiny)},
        {"the smallest negative number off the diagonal", withEntry(move, 0, 2, -tiny)},
        {"NaN off the diagonal", withEntry(move, 2, 1, nan)},
        {"a diagonal one unit apart in its last place", withEntry(scale, 2, 2, std::nextafter(2.0, 3.0))},
        {"a diagonal of negative zeros", withEntry(withEntry(withEntry(move, 0, 0, -0.0), 1, 1, -0.0), 2, 2, -0.0)},
        {"a diagonal of zeros", withEntry(withEntry(withEntry(move, 0, 0, 0.0), 1, 1, 0.0), 2, 2, 0.0)},
        {"a mirror", QvGeMatrix3d::scaling(-2.0, base)},
        {"an endless diagonal", withEntry(withEntry(withEntry(move, 0, 0, inf), 1, 1, inf), 2, 2, inf)},
        {"a NaN diagonal", withEntry(withEntry(withEntry(move, 0, 0, nan), 1, 1, nan), 2, 2, nan)},
        {"a singular scale", QvGeMatrix3d::scaling(1e-5, base)},
        {"a scale past the largest determinant", QvGeMatrix3d::scaling(1e103, base)},
        {"a scale that carries a paragraph's width out", QvGeMatrix3d::scaling(1e100, base)},
        {"a move by infinity", withEntry(move, 1, 3, inf)},
        {"a move by NaN", withEntry(move, 2, 3, nan)},
        {"a move out past the largest double", QvGeMatrix3d::translation(QvGeVector3d(1.7e308, 0, 0))},
        {"a bottom row of negative zeros", withEntry(withEntry(withEntry(move, 3, 0, -0.0), 3, 1, -0.0), 3, 2, -0.0)},
        {"the smallest number in the bottom row", withEntry(scale, 3, 1, tiny)},
        {"a bottom corner just above 1", withEntry(move, 3, 3, std::nextafter(1.0, 2.0))},
        {"a bottom corner of -1", withEntry(move, 3, 3, -1.0)},
        {"a turn", QvGeMatrix3d::rotation(0.5, QvGeVector3d::kZAxis, base)},
        {"uneven", withEntry(QvGeMatrix3d(), 1, 1, 2.0)},
    };
}

std::vector<std::unique_ptr<QvDbImpObject>> records()
{
    std::vector<std::unique_ptr<QvDbImpObject>> out;
    auto text = [&](EntityKind kind, QvGePoint3d position, QvGePoint3d alignment, double height, double thickness) {
        auto r = qvsim::newRecord(kind);
        qvsim::TextRecord& t = qvsim::asTextRecord(*r);
        t.position = position;
        t.alignment = alignment;
        t.height = height;
        t.thickness = thickness;
        t.normal = QvGeVector3d(0.0, 0.6, 0.8);
        t.text = L"a text";
        out.push_back(std::move(r));
    };
    // Zeros of both signs show whether an addition was really made: -0.0 plus 0.0 is 0.0, while
    // -0.0 plus -0.0 stays -0.0. Skipping a move by zero would leave different bits.
    text(EntityKind::Text, QvGePoint3d(-0.0, 0.0, -0.0), QvGePoint3d(0.0, -0.0, 0.0), 2.5, 0.0);
    // Finite values close to the limit: doubling the alignment's -1e308 overflows, while doubling
    // the height of 1e307 does not.
    text(EntityKind::Attribute, QvGePoint3d(3.0, -4.0, 1e300), QvGePoint3d(-1e308, 5.0, 0.25), 1e307, -0.0);
    text(EntityKind::AttributeDefinition, QvGePoint3d(-0.5, 0.25, 0.0), QvGePoint3d(0.5, -0.25, -3.0), 0.125, 1.5);
    auto paragraph = [&](QvGePoint3d location, double width, double textHeight, const wchar_t* contents) {
        auto r = qvsim::newRecord(EntityKind::MText);
        qvsim::MTextRecord& m = qvsim::asMTextRecord(*r);
        m.location = location;
        m.width = width;
        m.textHeight = textHeight;
        m.contents = contents;
        // A size remembered: it goes only where the contents change.
        static const int font = 0;
        // The memo points at a static, so the address stays valid after this function returns. It
        // is never null, which lets a kept memo be told from a forgotten one.
        m.sizeMemo.font = &font;
        m.sizeMemo.actualWidth = 4.0;
        out.push_back(std::move(r));
    };
    paragraph(QvGePoint3d(-0.0, 0.0, 0.0), 0.0, 2.5, L"plain\\Pcontents");
    paragraph(QvGePoint3d(1.0, -2.0, -0.0), 10.0, 0.5, L"{\\H2.5;big} and \\pi1,l2,t3;tabbed\\Pnext");
    paragraph(QvGePoint3d(1.7e308, -1e300, 7.0), 1e300, 1e300, L"{\\H1e300;far}");
    // Only the width is large here: a scale of 1e100 takes it to 1e407, while the text height
    // becomes 1e100 and stays finite, and there are no contents to scale.
    paragraph(QvGePoint3d(0.25, 0.5, 0.75), 1e307, 1.0, L"");
    return out;
}

// Every state field of two records of the same kind by its bits (strings by their
// characters), and whether the measure memos were kept or forgotten alike.
void expectSameRecord(const QvDbImpObject& got, const QvDbImpObject& want)
{
    ASSERT_EQ(got.kind, want.kind);
    int field = 0;
    qvsim::forEachStateField(want.kind, [&](const auto& a, const auto& b) {
        using T = std::remove_cvref_t<decltype(a)>;
        // Bytes are compared because == would call 0.0 and -0.0 the same and a NaN different from
        // itself.
        if constexpr (std::is_trivially_copyable_v<T>) {
            EXPECT_EQ(std::memcmp(&a, &b, sizeof(T)), 0) << "field " << field;
        } else if constexpr (std::is_same_v<T, qvsim::RareText>) {
            EXPECT_EQ(static_cast<std::wstring_view>(a), static_cast<std::wstring_view>(b)) << "field " << field;
        } else if constexpr (std::is_same_v<T, qvsim::ExtraFieldsPtr>) {
            EXPECT_EQ(a.get(), b.get()) << "field " << field;
        } else {
            EXPECT_TRUE(a == b) << "field " << field;
        }
        // Counted for each field visited, whatever its type, so the number in a failure message is
        // the field's place in the visiting order.
        ++field;
    }, got, want);
    if (want.kind == EntityKind::MText) {
        EXPECT_EQ(qvsim::asMTextRecord(got).sizeMemo.font, qvsim::asMTextRecord(want).sizeMemo.font);
    }
}

// The record after checkTransform and, when it accepts, transformRecord: the answer the
// one step must give.
std::unique_ptr<QvDbImpObject> checkedThenChanged(const QvDbImpObject& r, const QvGeMatrix3d& m,
                                                  Qvhx::ErrorStatus& status)
{
    std::unique_ptr<QvDbImpObject> out = r.cloneState();
    status = qvsim::checkTransform(*out, m);
    // A refused record comes back as it was cloned, so the comparison also demands that the one
    // step leave a record untouched when it refuses.
    if (status == Qvhx::eOk)
        qvsim::transformRecord(*out, m);
    return out;
}

TEST(KeptDirectionTransforms, OneStepIsTheCheckThenTheChange)
{
    const auto all = records();
    const auto table = matrices();
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const NamedMatrix& nm : table) {
            SCOPED_TRACE("record " + std::to_string(i) + ", " + nm.name);
            Qvhx::ErrorStatus want = Qvhx::eOk;
            const std::unique_ptr<QvDbImpObject> apart = checkedThenChanged(*all[i], nm.m, want);
            // Both ways start from their own clone, so the shared record is unchanged when the
            // next matrix is tried.
            std::unique_ptr<QvDbImpObject> oneStep = all[i]->cloneState();
            EXPECT_EQ(qvsim::transformIfAccepted(*oneStep, nm.m), want);
            expectSameRecord(*oneStep, *apart);
        }
    }
}

// The cases above reach every answer: a move, a scale, each refusal, and a paragraph
// whose contents scale with it.
TEST(KeptDirectionTransforms, TheTableReachesEveryAnswer)
{
    const auto all = records();
    bool accepted = false, invalid = false, singular = false, uneven = false, mirrored = false;
    bool contentsScaled = false;
    for (const NamedMatrix& nm : matrices()) {
        for (const auto& r : all) {
            Qvhx::ErrorStatus status = Qvhx::eOk;
            // The two-step way is enough here, since the test above ties the one step to it for
            // the same records and matrices.
            const std::unique_ptr<QvDbImpObject> copy = checkedThenChanged(*r, nm.m, status);
            switch (status) {
            case Qvhx::eOk:
                accepted = true;
                if (r->kind == EntityKind::MText &&
                    qvsim::asMTextRecord(*copy).contents != qvsim::asMTextRecord(*r).contents)
                    contentsScaled = true;
                break;
            case Qvhx::eInvalidInput: invalid = true; break;
            case Qvhx::eCannotBeSingular: singular = true; break;
            case Qvhx::eCannotScaleNonUniformly: uneven = true; break;
            case Qvhx::eNotApplicable: mirrored = true; break;
            default: break;
            }
        }
    }
    EXPECT_TRUE(accepted && invalid && singular && uneven && mirrored && contentsScaled);
}

}  // namespace
