// Saving is atomic: the file is whole or as it was; a failed save keeps the old file and
// leaves nothing beside it; permissions of the old file stay.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostsim/db/database.h"
#include "hostsim/db/records.h"
#include "hostsim/faults/faults.h"
#include "hostsim/files/drawing_file.h"
#include "tests/support/host_fixture.h"

namespace fs = std::filesystem;

namespace {

class AtomicSave : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        folder = fs::path(::testing::TempDir()) / ("db_atomic_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        fs::remove_all(folder);
        HostFixture::TearDown();
    }
    static std::string contents(const fs::path& p)
    {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::size_t filesIn() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    fs::path folder;
};

TEST_F(AtomicSave, SavedFileLoadsBackAndKeepsItsPermissions)
{
    qvsim::Database& db = loadFixture("db_every_kind.json");
    const fs::path file = folder / "drawing.json";
    std::ofstream(file) << "old";
#if !defined(_WIN32)  // POSIX permissions: Windows has none of these to keep
    ::chmod(file.c_str(), 0640);
#endif
    std::string error;
    ASSERT_TRUE(qvsim::saveDrawingFile(db, file.string(), error)) << error;
    EXPECT_EQ(filesIn(), 1u) << "nothing is left beside the file";
#if !defined(_WIN32)
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
    std::unique_ptr<qvsim::Database> back;
    ASSERT_TRUE(qvsim::loadDrawingFile(file.string(), back, error)) << error;
    EXPECT_EQ(back->folder, folder.string()) << "fonts are looked up beside the drawing";
}

TEST_F(AtomicSave, AFailedSaveKeepsTheOldFile)
{
    qvsim::Database& db = loadFixture("db_every_kind.json");
    const fs::path file = folder / "drawing.json";
    std::ofstream(file) << "the old drawing";

    // A drawing that cannot be written (a value that is no number) changes nothing.
    db.annotationScale().paper = std::nan("");
    std::string error;
    EXPECT_FALSE(qvsim::saveDrawingFile(db, file.string(), error));
    EXPECT_NE(error.find("not a finite number"), std::string::npos) << error;
    EXPECT_EQ(contents(file), "the old drawing");
    db.annotationScale().paper = 1.0;

    // A target that cannot be replaced (a folder) fails, and nothing is left behind.
    const fs::path taken = folder / "taken.json";
    fs::create_directory(taken);
    EXPECT_FALSE(qvsim::saveDrawingFile(db, taken.string(), error));
    EXPECT_TRUE(fs::is_directory(taken));
    EXPECT_EQ(filesIn(), 2u) << error;

    EXPECT_FALSE(qvsim::saveDrawingFile(db, (folder / "missing" / "d.json").string(), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_EQ(contents(file), "the old drawing");
}

// A drawing of a few megabytes, its texts with characters that need escapes: a save
// of it goes to the disk in several writes.
std::string largeDrawing()
{
    std::string s = "{\"format\": \"qvhx-drawing\", \"version\": 1, \"entities\": [";
    for (int i = 0; i < 8000; ++i) {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", i + 0x100);
        s += std::string(i ? ", " : "") + "{\"type\": \"TEXT\", \"handle\": \"" + handle +
             "\", \"text\": \"caf\u00e9 \\\"" + std::to_string(i) + "\\\" \\\\ \\t tab\", \"position\": [" +
             std::to_string(i) + ".25, -3, 0], \"height\": 2.5, \"rotation\": 0.1}";
    }
    return s + "]}";
}

TEST_F(AtomicSave, ADrawingWrittenInPiecesIsWholeOrNotAtAll)
{
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    ASSERT_TRUE(qvsim::loadDrawingString(largeDrawing(), db, error)) << error;
    std::string whole;
    ASSERT_TRUE(qvsim::saveDrawingString(*db, whole, error)) << error;
    ASSERT_GT(whole.size(), std::size_t{2} << 20);

    // Saved in pieces, the file is byte for byte what the drawing is as one text.
    const fs::path file = folder / "drawing.json";
    qvsim::countFaultCalls();
    ASSERT_TRUE(qvsim::saveDrawingFile(*db, file.string(), error)) << error;
    const long writes = qvsim::faultCalls(qvsim::Fault::SaveWrite);
    qvsim::disarmFaults();
#if !defined(_WIN32)  // Windows gathers the pieces and writes them in one go
    EXPECT_GT(writes, 1) << "the file went to the disk in one piece";
#endif
    EXPECT_TRUE(contents(file) == whole) << "the file differs from the drawing's text";

    // A failure after some pieces are on the disk keeps the old file, and nothing is
    // left beside it.
    std::ofstream(file, std::ios::trunc) << "the old drawing";
    qvsim::armFault(qvsim::Fault::SaveWrite, writes);
    EXPECT_FALSE(qvsim::saveDrawingFile(*db, file.string(), error));
    qvsim::disarmFaults();
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(contents(file), "the old drawing");
    EXPECT_EQ(filesIn(), 1u);

    // So does a value that cannot be written, found in the last entity.
    qvsim::asTextRecord(*db->object(db->modelSpace().back())).height = std::nan("");
    EXPECT_FALSE(qvsim::saveDrawingFile(*db, file.string(), error));
    EXPECT_NE(error.find("not a finite number"), std::string::npos) << error;
    EXPECT_EQ(contents(file), "the old drawing");
    EXPECT_EQ(filesIn(), 1u);
}

}  // namespace
