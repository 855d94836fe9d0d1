// Reference pictures: a fixture drawing rendered and compared with the SVG kept beside
// it; on a difference the new picture is written beside the reference for review. The
// same pictures are converted to PNG where a converter is installed, to show the SVG
// is valid for a real reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "host/qvdb.h"
#include "hostsim/files/atomic_write.h"
#include "hostsim/render/render_svg.h"
#include "render_test_helpers.h"
#include "svg_compare.h"
#include "tests/support/host_fixture.h"

namespace {

using render_test::asCommand;
using render_test::changeText;
using render_test::currentDoc;

// Picture units are pixels with two decimals: allow a flip of the last digit.
constexpr double kTolerance = 0.011;

// The id of an entity of the current drawing by its handle.
using IdOf = std::function<QvDbObjectId(const char*)>;

struct GoldenCase {
    const char* name;     // the reference is tests/fixtures/<name>.svg
    const char* drawing;  // tests/fixtures/<drawing>
    qvsim::RenderOptions options;
    std::function<void(const IdOf&)> edit;  // commands run before the picture
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

qvsim::RenderOptions beforeAfter()
{
    qvsim::RenderOptions o;
    o.beforeAfter = true;
    return o;
}

class GoldenPicture : public qvtest::HostFixture, public ::testing::WithParamInterface<GoldenCase> {
protected:
    // The case's drawing, after its edit.
    void prepare(const GoldenCase& c)
    {
        loadFixture(c.drawing);
        if (c.edit)
            c.edit([this](const char* handle) { return idOf(handle); });
    }
};

const GoldenCase kCases[] = {
    // Every kind and look the renderer draws, with the overlays.
    {"render_texts", "render_texts.json", qvsim::RenderOptions{}, nullptr},
    // Paragraphs whose format codes change height, width, slant, tracking, face and
    // alignment, with stacks and tab stops: each piece drawn as it is measured.
    {"render_codes", "render_codes.json", qvsim::RenderOptions{}, nullptr},
    // One command scales a centred text about its point and turns a right-justified one
    // about its point: the before panel shows the drawing as loaded.
    {"render_texts_before_after", "render_texts.json", beforeAfter(),
     [](const IdOf& id) {
         asCommand([&] {
             changeText(id("305"), [](QvDbText& t) {
                 EXPECT_EQ(t.transformBy(QvGeMatrix3d::scaling(1.5, t.alignmentPoint())), Qvhx::eOk);
             });
             changeText(id("306"), [](QvDbText& t) {
                 EXPECT_EQ(t.transformBy(QvGeMatrix3d::rotation(0.3, QvGeVector3d::kZAxis, t.alignmentPoint())),
                           Qvhx::eOk);
             });
         });
     }},
};

std::string inFixtures(const std::string& name)
{
    return std::filesystem::path(qvtest::fixturePath(name)).lexically_normal().string();
}
std::string referencePath(const GoldenCase& c) { return inFixtures(std::string(c.name) + ".svg"); }
std::string actualPath(const GoldenCase& c) { return inFixtures(std::string(c.name) + ".actual.svg"); }

}  // namespace

TEST_P(GoldenPicture, MatchesItsReference)
{
    const GoldenCase& c = GetParam();
    prepare(c);
    const std::string actual = qvsim::renderDrawingSvgText(currentDoc(), c.options);
    expectNothingHeld();

    std::string reference, difference, error;
    const bool haveReference = render_test::readFile(referencePath(c), reference);
    if (haveReference && render_test::sameAfterRounding(actual, reference, kTolerance, difference)) {
        std::filesystem::remove(actualPath(c));  // a stale one from an earlier failure
        return;
    }
    ASSERT_TRUE(qvsim::writeFileAtomically(actualPath(c), actual, error)) << error;
    if (!haveReference)
        FAIL() << "no reference picture " << referencePath(c) << ": review " << actualPath(c)
               << " and rename it to the reference";
    FAIL() << "the picture differs from " << referencePath(c) << " at " << difference << "; the new one is "
           << actualPath(c);
}

TEST_P(GoldenPicture, ConvertsToPng)
{
    const std::string converter = QVHX_RSVG_CONVERT;
    if (converter.empty())
        GTEST_SKIP() << "rsvg-convert is not installed";
    const GoldenCase& c = GetParam();
    prepare(c);
    const std::filesystem::path dir = ::testing::TempDir();
    const std::string svg = (dir / (std::string(c.name) + ".svg")).string();
    const std::string png = (dir / (std::string(c.name) + ".png")).string();
    std::string error;
    ASSERT_TRUE(qvsim::renderDrawingSvg(currentDoc(), svg, c.options, error)) << error;
    std::filesystem::remove(png);
    // Our own names in the test's temporary folder: nothing here comes from outside.
    const std::string command = "'" + converter + "' -o '" + png + "' '" + svg + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string bytes;
    ASSERT_TRUE(render_test::readFile(png, bytes));
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

INSTANTIATE_TEST_SUITE_P(Pictures, GoldenPicture, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });
