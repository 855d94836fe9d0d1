// Fonts that cannot be used: each is replaced with a note that gives the reason; and a
// font that cannot be read for a cause that may pass (no file descriptor left) makes
// the command that measured with the stand-in go back, and the picture stay unwritten,
// instead of changing the drawing with the wrong font's measures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "hostsim/base/console.h"
#include "hostsim/geometry/fonts.h"
#include "tests/support/host_fixture.h"

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/resource.h>

#  include "hostsim/docs/documents.h"
#  include "hostsim/app/host_session.h"
#  include "hostsim/app/registry.h"
#  include "hostsim/cmdline/input.h"
#  include "hostsim/db/database.h"
#  include "hostsim/render/render_svg.h"
#  include "sanitized.h"
#  include "tests/support/drawing_text.h"
#endif

namespace fs = std::filesystem;

namespace {

// Two fixtures try the two ways a font can fail. FontNotes writes bad font files to its own
// folder, looks each one up with findFont and compares the note caught by its sink.
// NoDescriptorsLeft keeps the font file good but uses up the process's descriptors while a command
// and a render run, then frees them and runs the command again. Fonts are cached across lookups,
// so resetFontCache has to come before any lookup that must really open a file.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontNotes : public ::testing::Test {
protected:
    // The cache is emptied before the sink is set, so every note collected comes from a lookup
    // made by this test. The process id in the folder name keeps test processes running at the
    // same time apart.
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("qvhx_font_notes_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        qvsim::resetFontCache();
        qvsim::setFontNoteSink([this](const std::wstring& note) { notes += qvsim::toUtf8(note) + "\n"; });
    }
    // The sink's lambda holds this fixture's address, so it is replaced before the fixture goes
    // away; a later note would otherwise write to a destroyed string.
    void TearDown() override
    {
        qvsim::setFontNoteSink({});
        qvsim::resetFontCache();
        fs::remove_all(dir);
    }
    void write(const char* name, const std::string& bytes) const
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    fs::path dir;
    std::string notes;
};

TEST_F(FontNotes, EachStandInSaysWhy)
{
    std::ifstream dejavu(kDejaVu, std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(dejavu)), std::istreambuf_iterator<char>());
    // A missing font file would read as an empty string and turn the truncated case into a second
    // empty one. The size check stops the test before that.
    ASSERT_GT(font.size(), 100000u);
    write("notafont.ttf", "hello\n");
    write("empty.ttf", "");
    // The first 1000 bytes keep the real start of the font but cut off most of its data, unlike
    // notafont.ttf, which is wrong from its first byte.
    write("truncated.ttf", font.substr(0, 1000));
    // A folder has the right name but is no file, so the note expected for it is "not found" and
    // not "cannot be read".
    fs::create_directories(dir / "folder.ttf");
    struct Case {
        const char* font;
        const char* note;
    };
    const Case cases[] = {
        {"missing.ttf", "Font \"missing.ttf\" not found: using DejaVu Sans instead."},
        {"folder.ttf", "Font \"folder.ttf\" not found: using DejaVu Sans instead."},
        {"notafont.ttf",
         "Font \"notafont.ttf\" cannot be read (not a font file FreeType can read): using DejaVu Sans instead."},
        {"empty.ttf", "Font \"empty.ttf\" cannot be read (not a font file FreeType can read): using DejaVu Sans instead."},
        {"truncated.ttf",
         "Font \"truncated.ttf\" cannot be read (not a font file FreeType can read): using DejaVu Sans instead."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        // Cleared for each case because the comparison below is with the whole text: a second
        // note, or one left from the case before, would fail it.
        notes.clear();
        const qvsim::Font& used = qvsim::findFont(qvsim::FontSpec{c.font, dir.string()});
        EXPECT_EQ(fs::path(used.file()).filename().string(), "DejaVuSans.ttf");
        EXPECT_EQ(notes, std::string(c.note) + "\n");
        EXPECT_EQ(qvsim::takeFontFailure(), "") << "a font that will not change is no failure of the work";
    }
}

#if !defined(_WIN32)

// Every file descriptor taken, under a low limit, until the object ends.
class DescriptorsTaken {
public:
    // Only the soft limit is lowered, so the destructor can raise it again without privileges. The
    // minimum never raises a limit that is already lower: 1024 becomes 256, 100 stays 100. The
    // loop then opens until the system refuses; with only descriptors 0 to 2 in use and a limit of
    // 256 it takes 3 to 255, which is 253 of them.
    DescriptorsTaken()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        low.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
            m_taken.push_back(fd);
    }
    // Runs at the end of the enclosing block, also when a failed ASSERT leaves the test early, so
    // the descriptors come back either way.
    ~DescriptorsTaken()
    {
        for (int fd : m_taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool any() const { return !m_taken.empty(); }

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
};

class NoDescriptorsLeft : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        std::string error;
        ASSERT_TRUE(qvsim::moduleLoader().load(std::string(QVHX_BIN_DIR) + "/qvTscale.crx", error)) << error;
        qvtest::openDrawingText(qvtest::drawingText(qvtest::textEntity("2A", "Measured", 10, 20, 2.5)));
        captureConsole();
    }
    // Answers that an ended command did not read are dropped first, so that they cannot answer a
    // prompt of a later test.
    void TearDown() override
    {
        qvsim::resetInput();
        HostFixture::TearDown();
        std::string error;
        qvsim::moduleLoader().unload("qvTscale.crx", error);
    }

    // SCALETEXT about each text's top left: the new position comes from the font.
    std::wstring scaleTopLeft(qvsim::HostSession& session)
    {
        // The answers are queued before the command starts: ALL and an empty line for the
        // selection, TL for the base point, then 5, twice the text's height of 2.5.
        for (const wchar_t* line : {L"ALL", L"", L"TL", L"5"})
            qvsim::pushInput(line);
        session.execute(L"SCALETEXT");
        return takeConsole();
    }
    QvGePoint3d positionOf(const char* handle)
    {
        QvDbText* text = nullptr;
        if (qvdbOpenObject(text, idOf(handle), QvDb::kForRead) != Qvhx::eOk)
            return {};
        // The point is copied out before close, since the object must not be used through this
        // pointer afterwards.
        const QvGePoint3d p = text->position();
        text->close();
        return p;
    }
};

TEST_F(NoDescriptorsLeft, TheCommandGoesBackAndThePictureIsNotWritten)
{
    if (limits_test::kSanitized)
        GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own to check memory";
    qvsim::HostSession session(qvsim::HostOptions{true});
    const QvGePoint3d before = positionOf("2A");
    const fs::path picture = fs::temp_directory_path() / ("qvhx_no_fds_" + std::to_string(::getpid()) + ".svg");
    std::wstring said, drawn;
    bool rendered = true;
    qvsim::resetFontCache();  // so that the command must open the font
    {
        // Only the work under test runs inside this block. The session, the first position and the
        // path are made before it, and the checks come after it, when files can be opened again.
        const DescriptorsTaken taken;
        ASSERT_TRUE(taken.any());
        said = scaleTopLeft(session);
        rendered = qvsim::renderCommand(*qvsim::currentDocument(), qvsim::fromUtf8(picture.string()), drawn);
    }
    EXPECT_NE(said.find(L"SCALETEXT: cannot read the font \"DejaVuSans.ttf\": "), std::wstring::npos)
        << qvsim::toUtf8(said);
    // This is the system's text for a process at its own descriptor limit. The semicolon right
    // after it rules out the longer text for a full system-wide table.
    EXPECT_NE(said.find(L"Too many open files; its changes were undone."), std::wstring::npos) << qvsim::toUtf8(said);
    const QvGePoint3d kept = positionOf("2A");
    // Compared exactly, without a tolerance: undoing must put back the stored numbers, not values
    // close to them.
    EXPECT_TRUE(kept.x == before.x && kept.y == before.y) << "measured with a stand-in and kept";
    EXPECT_EQ(session.exitCode(), qvsim::kExitResources);
    EXPECT_FALSE(rendered);
    // The output file could not be opened either, so the message has to name the font to show that
    // rendering stopped for that reason.
    EXPECT_NE(drawn.find(L"Cannot render: cannot read the font"), std::wstring::npos) << qvsim::toUtf8(drawn);
    EXPECT_FALSE(fs::exists(picture));

    // With descriptors back, the same command measures with the font and is kept.
    said = scaleTopLeft(session);
    EXPECT_EQ(said.find(L"cannot read"), std::wstring::npos) << qvsim::toUtf8(said);
    EXPECT_NE(said.find(L"1 text object(s) scaled."), std::wstring::npos) << qvsim::toUtf8(said);
    const QvGePoint3d scaled = positionOf("2A");
    EXPECT_FALSE(scaled.x == before.x && scaled.y == before.y) << "the top left stays, the position moves";
    expectNothingHeld();
}

#endif

}  // namespace
