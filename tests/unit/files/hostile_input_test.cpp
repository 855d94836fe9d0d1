// Drawing files that try to break the reader: nesting deeper than any drawing needs,
// bytes cut off inside a character, escapes that are no character, special files in
// place of a drawing. Each is refused with a message, never a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"
#include "tests/support/host_fixture.h"

namespace fs = std::filesystem;

namespace {

// Hands damaged, over-deep or oddly placed input to the two loaders and checks the verdict, the
// wording of the message and what becomes of the drawing pointer. Texts go through
// loadDrawingString, many of them built by withText around one TEXT entity, and tables of faulty
// ones share expectRefused. Several tests also load a close neighbour that is allowed, so a reader
// that refused too much would fail as well. SpecialFiles makes real file system entries for
// loadDrawingFile and checks that a drawing already held survives each refusal.
class HostileInput : public qvtest::HostFixture {};

const std::string kHead = "{\"format\": \"qvhx-drawing\", \"version\": 1,\n";

// Balanced brackets, so the result is valid JSON and depth is its one peculiarity: nested(2) gives
// [[]].
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The members land directly after the height, so they must be empty or begin with a comma. Handle
// A1 and type TEXT are what messages about this entity quote.
std::string withText(const std::string& members)
{
    return kHead + "\"entities\": [{\"type\": \"TEXT\", \"handle\": \"A1\", \"text\": \"x\", \"position\": [0, 0, 0], "
                   "\"height\": 1" +
           members + "}]}";
}

struct Refused {
    const char* what;
    std::string text;
    const char* says;
};

// The message must begin with the name passed to the loader, hence rfind from position 0, while
// the reason may stand anywhere after it. The output pointer starts null and must still be null
// after the refusal.
void expectRefused(const Refused& c)
{
    SCOPED_TRACE(c.what);
    std::unique_ptr<qvsim::Database> out;
    std::string why;
    EXPECT_FALSE(qvsim::loadDrawingString(c.text, out, why, "bad.json"));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(why.rfind("bad.json:", 0), 0u) << why;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
}

TEST_F(HostileInput, NestingDeeperThanTheLimitIsRefusedAnywhere)
{
    constexpr std::size_t kDeep = 100000;
    const Refused cases[] = {
        {"in a known field", withText(", \"rotation\": " + nested(kDeep)), "nested deeper than 256 levels"},
        {"in an unknown field", withText(", \"comment\": " + nested(kDeep)), "nested deeper than 256 levels"},
        {"in a table's unknown field", kHead + "\"layers\": [{\"name\": \"L\", \"x\": " + nested(kDeep) + "}]}",
         "nested deeper than 256 levels"},
        {"in invalid JSON that never closes", kHead + "\"extra\": " + std::string(kDeep, '['),
         "nested deeper than 256 levels"},
        {"objects inside objects", withText(", \"o\": " + [] {
             // These objects are opened and not closed, so the text is also broken JSON. The depth
             // message is still expected, which means the limit has to be noticed on the way down,
             // before the missing braces are.
             std::string s;
             for (int i = 0; i < 100000; ++i)
                 s += "{\"a\":";
             return s;
         }()),
         "nested deeper than 256 levels"},
    };
    for (const Refused& c : cases)
        expectRefused(c);

    // Within the limit, an unknown value of any depth is kept and written back as it was.
    const std::string deepButAllowed = nested(200);
    std::unique_ptr<qvsim::Database> db;
    std::string error, saved;
    // The enclosing object, array and entity add three levels to the 200, which stays below 256. A
    // failure must stop the test here, because the next line dereferences db.
    ASSERT_TRUE(qvsim::loadDrawingString(withText(", \"comment\": " + deepButAllowed), db, error)) << error;
    ASSERT_TRUE(qvsim::saveDrawingString(*db, saved, error)) << error;
    EXPECT_NE(saved.find("\"comment\": " + deepButAllowed), std::string::npos);
}

TEST_F(HostileInput, BytesAndEscapesThatAreNoText)
{
    // The zero byte case passes the length 8 (six characters, the zero, the brace), since a plain
    // literal would end at the zero. The replace calls swap the three characters "x", quotes
    // included, for a faulty string; their position comes from withText(""), which holds for
    // longer texts too because added members come after it.
    const Refused cases[] = {
        // The file ends inside a four-byte sequence: nothing past the buffer is read.
        {"cut off inside a character", "{\"format\": \"\xf3", "not valid JSON"},
        {"cut off after a lead byte", "\"\xf3", "not valid JSON"},
        {"a zero byte", kHead + std::string("\"x\": 1\0}", 8), "a zero byte"},
        {"a lone low surrogate in a text", withText(", \"layer\": \"0\"").replace(
                                               withText("").find("\"x\""), 3, "\"a\\udc00b\""),
         "lone surrogate"},
        {"a lone high surrogate", withText("").replace(withText("").find("\"x\""), 3, "\"\\ud800\""), "surrogate"},
        {"a lone surrogate in an unknown field", withText(", \"note\": [\"\\udfff\"]"), "lone surrogate"},
        {"a lone surrogate in an unknown key", withText(", \"\\udc00\": 1"), "lone surrogate"},
        {"a lone surrogate escaped in capitals", withText(", \"note\": \"x\\uDC0A\""), "lone surrogate"},
    };
    for (const Refused& c : cases)
        expectRefused(c);

    // A surrogate pair is one character and loads.
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    // The halves combine to 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, so neither of them counts as
    // alone.
    EXPECT_TRUE(qvsim::loadDrawingString(withText(", \"note\": \"\\ud83d\\ude00\""), db, error)) << error;
}

TEST_F(HostileInput, AByteOrderMarkAtTheStartIsSkipped)
{
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    EXPECT_TRUE(qvsim::loadDrawingString("\xEF\xBB\xBF" + withText(""), db, error)) << error;
    // Elsewhere it is no JSON; the line is counted as in the file.
    EXPECT_FALSE(qvsim::loadDrawingString(kHead + "\n\xEF\xBB\xBF}", db, error));
    EXPECT_EQ(error.rfind("<string>:3: not valid JSON", 0), 0u) << error;
}

TEST_F(HostileInput, ControlCharactersInMessagesAreEscaped)
{
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    EXPECT_FALSE(qvsim::loadDrawingString(withText(", \"layer\": \"\\u001b[2J\\u0007\\u009b31m\\u00e9\""), db, error));
    EXPECT_NE(error.find("\"\\x1b[2J\\x07\\u009b31m\u00e9\" is not in layers"), std::string::npos) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos);
    // C2 9B is U+009B in UTF-8, a control character that a search for single low bytes would miss.
    EXPECT_EQ(error.find("\xc2\x9b"), std::string::npos);
}

TEST_F(HostileInput, AlignedMiddleAndFitStandOnlyOnTheBaseline)
{
    for (int h = 0; h <= 5; ++h) {
        for (int v = 0; v <= 3; ++v) {
            SCOPED_TRACE("horizontalMode " + std::to_string(h) + ", verticalMode " + std::to_string(v));
            std::unique_ptr<qvsim::Database> db;
            std::string error;
            const bool loads = qvsim::loadDrawingString(
                withText(", \"horizontalMode\": " + std::to_string(h) + ", \"verticalMode\": " + std::to_string(v) +
                         ", \"alignmentPoint\": [5, 0, 0]"),
                db, error, "j.json");
            // Of the 24 pairs, 15 load: all twelve with horizontalMode 0 to 2, and 3, 4 and 5 with
            // verticalMode 0. For example, 4 with 2 fails both conditions and must be refused.
            EXPECT_EQ(loads, h < 3 || v == 0) << error;
            if (!loads) {
                EXPECT_NE(error.find("entity A1 (TEXT): \"verticalMode\" must be 0 with horizontalMode " +
                                     std::to_string(h)),
                          std::string::npos)
                    << error;
            }
        }
    }
}

// Special files in place of a drawing: refused by name before anything is read.
class SpecialFiles : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // The process id keeps test programs running at the same time out of each other's folder.
        m_dir = fs::temp_directory_path() / ("qvhx_special_" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "folder.json");
        ASSERT_EQ(::mkfifo((m_dir / "fifo.json").c_str(), 0600), 0);
        // Sparse: as large as it claims without taking the room.
        const int fd = ::open((m_dir / "huge.json").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // The shift is done in off_t because 9 << 30, or 9663676416 bytes, does not fit a 32-bit
        // int.
        ASSERT_EQ(::ftruncate(fd, off_t{9} << 30), 0);
        ::close(fd);
    }
    // Also runs when an assertion in SetUp fails, so a half-made folder is removed too.
    void TearDown() override
    {
        fs::remove_all(m_dir);
        HostFixture::TearDown();
    }
    fs::path m_dir;
};

TEST_F(SpecialFiles, AreRefusedByNameAndTheDrawingHeldIsKept)
{
    struct Case {
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {(m_dir / "folder.json").string(), "is a folder, not a drawing file"},
        {(m_dir / "fifo.json").string(), "is a FIFO, not a drawing file"},
        {"/dev/zero", "is a device, not a drawing file"},
        {(m_dir / "huge.json").string(), "is too large to read as a drawing"},
        {(m_dir / "missing.json").string(), "cannot be opened for reading"},
    };
    auto keep = qvsim::makeEmptyDatabase();
    // Remembers the address alone; keep stays the owner. An equal address after each refusal shows
    // that the loader did not reset or replace the drawing passed in.
    const qvsim::Database* before = keep.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(qvsim::loadDrawingFile(c.path, keep, error));
        EXPECT_EQ(keep.get(), before);
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
