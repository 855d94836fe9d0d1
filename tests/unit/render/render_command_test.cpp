// The RENDER host command: its arguments, what it writes and the line it answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "hostsim/base/console.h"
#include "hostsim/render/render_svg.h"
#include "hostsim/render/svg_number.h"
#include "render_test_helpers.h"
#include "tests/support/host_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs RENDER with argument strings on a loaded fixture drawing and checks the returned flag, the
// message and the files left behind. Each fixture test works in an empty folder of its own, made
// in SetUp and removed in TearDown: run() puts that folder into the arguments, and written() reads
// a picture back from it. The number test at the end needs no drawing and calls the formatter
// directly.
class RenderCommand : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("render_texts.json");
        // One folder per test process: ctest runs the cases in parallel.
        dir = fs::path(::testing::TempDir()) /
              ("render_command_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left, since the refusal test
        // counts on starting with an empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        HostFixture::TearDown();
    }

    // Runs the command with `{dir}` in the arguments standing for the test's folder.
    bool run(std::wstring args, std::wstring& message)
    {
        const std::wstring folder = qvsim::fromUtf8(dir.string());
        // The 5 is the length of "{dir}". Each search starts again at the front, so the loop ends
        // only because the folder's own path does not contain that mark.
        for (auto at = args.find(L"{dir}"); at != std::wstring::npos; at = args.find(L"{dir}"))
            args.replace(at, 5, folder);
        return qvsim::renderCommand(render_test::currentDoc(), args, message);
    }
    std::string written(const char* name) const
    {
        // A file that can't be read gives an empty text, in which every "not found" check passes;
        // pair such checks with one for something that must be there.
        std::string text;
        render_test::readFile((dir / name).string(), text);
        return text;
    }

    fs::path dir;
};

struct RefusedCase {
    const wchar_t* args;
    const wchar_t* says;
};

TEST_F(RenderCommand, RefusesBadArgumentsAndWritesNothing)
{
    const RefusedCase cases[] = {
        {L"", L"RENDER needs a file name"},
        {L"   ", L"RENDER needs a file name"},
        {L"\"{dir}/open quote.svg", L"a quote is not closed"},
        {L"{dir}/picture.png", L"only to a file named *.svg"},
        {L"{dir}/.svg", L"only to a file named *.svg"},
        {L"{dir}/picture.svg FOO", L"unknown option \"FOO\""},
        {L"{dir}/picture.svg BEFOREAFTER 0", L"is no number of commands"},
        {L"\"{dir}/no such folder/picture.svg\"", L"Cannot render"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(qvsim::toUtf8(c.args));
        std::wstring message;
        EXPECT_FALSE(run(c.args, message));
        EXPECT_NE(message.find(c.says), std::wstring::npos) << qvsim::toUtf8(message);
    }
    // Checked once for all the cases: neither a partial picture nor the folder missing in the last
    // case may have been created.
    EXPECT_TRUE(fs::is_empty(dir));
    expectNothingHeld();
}

TEST_F(RenderCommand, OptionsChooseWhatIsDrawn)
{
    std::wstring message;
    // The odd capitals are deliberate: options are matched whatever their case.
    ASSERT_TRUE(run(L"{dir}/plain.svg nOBoxes", message)) << qvsim::toUtf8(message);
    EXPECT_EQ(message, L"Picture written to " + qvsim::fromUtf8(dir.string() + "/plain.svg") + L".");
    const std::string plain = written("plain.svg");
    EXPECT_NE(plain.find("id=\"drawing-text\""), std::string::npos);
    EXPECT_EQ(plain.find("-boxes\""), std::string::npos);
    EXPECT_EQ(plain.find("-justification-points\""), std::string::npos);

    ASSERT_TRUE(run(L"\"{dir}/with blank.svg\" BOXES", message)) << qvsim::toUtf8(message);
    const std::string boxes = written("with blank.svg");
    EXPECT_NE(boxes.find("id=\"drawing-boxes\""), std::string::npos);
    EXPECT_NE(boxes.find("id=\"drawing-justification-points\""), std::string::npos);
    EXPECT_EQ(boxes.find("id=\"before\""), std::string::npos);
}

TEST_F(RenderCommand, BeforeAfterSaysHowFarBackItWent)
{
    std::wstring message;
    ASSERT_TRUE(run(L"{dir}/a.svg BEFOREAFTER", message));
    EXPECT_NE(message.find(L"no command has run in this drawing"), std::wstring::npos) << qvsim::toUtf8(message);

    render_test::asCommand([&] {
        render_test::changeText(idOf("304"), [](QvDbText& t) { EXPECT_EQ(t.setHeight(6.0), Qvhx::eOk); });
    });
    ASSERT_TRUE(run(L"{dir}/b.svg beforeafter", message));
    EXPECT_NE(message.find(L": before and after the last command."), std::wstring::npos) << qvsim::toUtf8(message);
    // Asks for three commands when one is recorded: the request is cut to what exists and the
    // message says so.
    ASSERT_TRUE(run(L"{dir}/c.svg BEFOREAFTER 3 NOBOXES", message));
    EXPECT_NE(message.find(L"the last command (all that were recorded)"), std::wstring::npos)
        << qvsim::toUtf8(message);
    ASSERT_TRUE(run(L"{dir}/d.svg BEFOREAFTER ALL", message));
    EXPECT_NE(written("d.svg").find("<g id=\"before\">"), std::string::npos);
    expectNothingHeld();
}

TEST(SvgNumber, FixedDecimalsWithoutNoise)
{
    // Two decimals, then trailing zeros dropped: 0.069 gives 0.07 and 12.5 stays 12.5. A value
    // that rounds to zero loses its sign, so -0.004 gives 0, and NaN or infinity is written as 0
    // too.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},        {-0.0, "0"},         {-0.004, "0"},   {12.5, "12.5"},    {3.0, "3"},
        {-3.0, "-3"},      {0.069, "0.07"},     {1234.567, "1234.57"}, {1e7, "10000000"},
        {std::nan(""), "0"}, {HUGE_VAL, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qvsim::svgNumber(c.value), c.text) << c.value;
}

}  // namespace
