// Copies of changed drawings kept when a session ends with nobody to ask: their names,
// that none is written over, the state folder when the drawing's own cannot take one,
// and which copies a later open points to.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "hostsim/app/recovery_copy.h"
#include "hostsim/files/drawing_file.h"
#include "tests/support/host_fixture.h"

namespace {

namespace fs = std::filesystem;

class RecoveryCopy : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        qvtest::HostFixture::SetUp();
        // The seed can repeat from run to run, so the folder may still hold what a broken-off run
        // left. It is emptied first, since an old copy would change the number the next copy gets.
        // The test's name keeps the tests apart.
        m_folder = fs::temp_directory_path() /
                   ("qvhx-recovery-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        // Only "drawings" is made here. The "state" folder is left out, so a copy that goes there
        // shows that keepRecoveryCopy creates the folders it needs.
        fs::create_directories(m_folder / "drawings");
    }
    void TearDown() override
    {
        fs::remove_all(m_folder);
        qvtest::HostFixture::TearDown();
    }
    // Each call loads a fresh database, which the caller owns.
    std::unique_ptr<qvsim::Database> drawing() const
    {
        std::unique_ptr<qvsim::Database> db;
        std::string error;
        EXPECT_TRUE(qvsim::loadDrawingFile(qvtest::fixturePath("tscale_texts.json"), db, error)) << error;
        return db;
    }
    fs::path m_folder;
};

TEST(RecoveryNames, FromTheDrawingsName)
{
    // Only the last extension goes, so plan.v2.json keeps "plan.v2". To std::filesystem a name
    // whose only dot comes first has no extension, so ".json" stays whole, and an empty path falls
    // back to "Drawing".
    const struct {
        const char* path;
        const char* stem;
    } cases[] = {{"/a/plan.json", "plan"}, {"plan.json", "plan"}, {"/a/plan", "plan"},
                 {"/a/plan.v2.json", "plan.v2"}, {"/a/.json", ".json"}, {"", "Drawing"}};
    for (const auto& c : cases)
        EXPECT_EQ(qvsim::recoveryStem(c.path), c.stem) << c.path;
    // The first copy carries no number; the count shows from 2 on.
    EXPECT_EQ(qvsim::recoveryName("plan", 1), "plan.recovered.json");
    EXPECT_EQ(qvsim::recoveryName("plan", 2), "plan.recovered-2.json");
    EXPECT_EQ(qvsim::recoveryName("plan", 99), "plan.recovered-99.json");
}

TEST_F(RecoveryCopy, BesideTheDrawingNeverOverAnotherFile)
{
    const auto db = drawing();
    const std::string plan = (m_folder / "drawings" / "plan.json").string();
    // The two files hold different text, so the reads at the end tell which of them was written
    // over. Each temporary stream closes at the end of its statement, which puts the text on disk
    // before the copy is made.
    std::ofstream(plan) << "the drawing's own file";
    std::ofstream(m_folder / "drawings" / "plan.recovered.json") << "an earlier copy";
    const qvsim::KeptCopy copy = qvsim::keepRecoveryCopy(*db, plan, (m_folder / "state").string());
    ASSERT_TRUE(copy.kept) << copy.error;
    // The plain name is taken by the earlier copy, so the next free one is number 2.
    EXPECT_EQ(copy.path, (m_folder / "drawings" / "plan.recovered-2.json").string());
    std::string saved, error;
    ASSERT_TRUE(qvsim::saveDrawingString(*db, saved, error)) << error;
    std::ifstream in(copy.path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), saved) << "the copy is what SAVE writes";
    std::ifstream earlier(m_folder / "drawings" / "plan.recovered.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an earlier copy");
    std::ifstream own(plan);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(own), {}), "the drawing's own file");
}

TEST_F(RecoveryCopy, InTheStateFolderWhenTheDrawingsFolderCannotTakeIt)
{
    const auto db = drawing();
    // This folder is never created, so nothing can be written beside the drawing.
    const std::string gone = (m_folder / "no such folder" / "plan.json").string();
    const qvsim::KeptCopy copy = qvsim::keepRecoveryCopy(*db, gone, (m_folder / "state").string());
    ASSERT_TRUE(copy.kept) << copy.error;
    // Names are counted in the folder that takes the copy, so the first one here has no number.
    EXPECT_EQ(copy.path, (m_folder / "state" / "recovered" / "plan.recovered.json").string());
#if !defined(_WIN32)
    // The mask keeps the bits for others alone; the group's bits are not looked at.
    EXPECT_EQ(fs::status(m_folder / "state" / "recovered").permissions() & fs::perms::others_all, fs::perms::none)
        << "the user's alone";
#endif
    // An empty state folder leaves no second place to try, so the call must fail and say why.
    const qvsim::KeptCopy nowhere = qvsim::keepRecoveryCopy(*db, gone, "");
    EXPECT_FALSE(nowhere.kept);
    EXPECT_FALSE(nowhere.error.empty());
}

TEST_F(RecoveryCopy, AnOpenPointsOnlyToCopiesNewerThanTheDrawing)
{
    const std::string plan = (m_folder / "drawings" / "plan.json").string();
    std::ofstream(plan) << "{}";
    const auto now = fs::last_write_time(plan);
    for (const char* name : {"plan.recovered.json", "plan.recovered-3.json", "other.recovered.json"})
        std::ofstream(m_folder / "drawings" / name) << "{}";
    // The time is set from the drawing's own, not from the clock, so this copy is older by a full
    // hour whatever the file system's time resolution.
    fs::last_write_time(m_folder / "drawings" / "plan.recovered.json", now - std::chrono::hours(1));  // merged since
    // Number 3 is found although there is no number 2, so the search may not stop at the first
    // gap. The third file is newer too but belongs to another stem.
    EXPECT_EQ(qvsim::recoveryCopiesOf(plan),
              std::vector<std::string>{(m_folder / "drawings" / "plan.recovered-3.json").string()});
    EXPECT_TRUE(qvsim::recoveryCopiesOf((m_folder / "drawings" / "none.json").string()).empty());
}

}  // namespace
