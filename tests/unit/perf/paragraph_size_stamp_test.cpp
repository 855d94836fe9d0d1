// A paragraph's size asked again is answered from its memo while the measure stamp and
// its style's kept serial hold: a change of anything the size is measured from (the
// style's font, factors, the table, the drawing's folder, the font cache, the record's
// own sizes and contents) gives the size a fresh measure gives, to the bit.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/resource.h>
#  include <unistd.h>
#endif

#include "hostsim/base/utf8.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/db/undo.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/mtext_layout.h"
#include "tests/support/host_fixture.h"
#include "tests/unit/limits/sanitized.h"

namespace {

namespace fs = std::filesystem;
using qvsim::MTextRecord;

constexpr const char* kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

struct SizeBits {
    std::uint64_t width = 0, height = 0;
    bool operator==(const SizeBits&) const = default;
};

SizeBits bitsOf(double width, double height)
{
    SizeBits b;
    std::memcpy(&b.width, &width, sizeof width);
    std::memcpy(&b.height, &height, sizeof height);
    return b;
}

// What a fresh measure of the record gives in the drawing as it is now: the style's font
// looked up by its names, the record's sizes, the style's factors and the folder.
SizeBits freshSize(const MTextRecord& m, const qvsim::Database& db)
{
    const qvsim::TextStyle* style = db.styleOf(m.style);
    const qvsim::MTextSize size = qvsim::measureMText(
        qvsim::fontOf(m.style, &db), m.contents, m.textHeight, m.width, m.lineSpacingFactor,
        style ? style->widthFactor : 1.0, style ? style->oblique : 0.0, db.folder.str());
    return bitsOf(size.actualWidth, size.actualHeight);
}

SizeBits askedSize(const MTextRecord& m, const qvsim::Database& db)
{
    const qvsim::MTextSize size = qvsim::mtextSizeOf(m, &db);
    return bitsOf(size.actualWidth, size.actualHeight);
}

class ParagraphSizeStamp : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        qvsim::setFontNoteSink([](const std::wstring&) {});
        folder = fs::temp_directory_path() / ("qvhx_paragraph_stamp_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        HostFixture::TearDown();
        qvsim::setFontNoteSink(nullptr);
        qvsim::resetFontCache();
        fs::remove_all(folder);
    }

    MTextRecord& paragraph() { return qvsim::asMTextRecord(*qvsim::resolveObjectId(idOf("30"))); }
    qvsim::TextStyle& standard()
    {
        const int i = db().findStyle(L"Standard");
        EXPECT_GE(i, 0);
        return db().styles()[static_cast<std::size_t>(i < 0 ? 0 : i)];
    }
    // The size the way the module asks for it: width and height, twice each, through an
    // opened paragraph; the four answers agree.
    SizeBits askedByTheModule(const char* handle = "30")
    {
        QvDbMText* m = nullptr;
        EXPECT_EQ(qvdbOpenObject(m, idOf(handle), QvDb::kForRead), Qvhx::eOk);
        if (!m)
            return {};
        const SizeBits first = bitsOf(m->actualWidth(), m->actualHeight());
        const SizeBits again = bitsOf(m->actualWidth(), m->actualHeight());
        m->close();
        EXPECT_EQ(again, first);
        return first;
    }
    // Opens the paragraph for write, applies `set` and closes it.
    void edit(const std::function<Qvhx::ErrorStatus(QvDbMText*)>& set)
    {
        QvDbMText* m = nullptr;
        ASSERT_EQ(qvdbOpenObject(m, idOf("30"), QvDb::kForWrite), Qvhx::eOk);
        EXPECT_EQ(set(m), Qvhx::eOk);
        m->close();
    }

    fs::path folder;
};

// Each case changes one thing after the size was asked for (and kept); the size asked
// then is the fresh one, and differs from the one before, so that a memo that missed the
// change would be caught. Another paragraph of the style is asked for in between, so
// that the style is found again before the first paragraph's memo is met.
TEST_F(ParagraphSizeStamp, EachThingTheSizeIsMeasuredFromChangedAloneGivesTheFreshSize)
{
    using Step = std::function<void()>;
    struct Case {
        const char* what;
        Step before;  // done before the size is first asked for
        Step change;
    };
    const Step nothing = [] {};
    const Case cases[] = {
        {"the style's font", nothing, [this] { standard().font = "DejaVuSerif.ttf"; }},
        {"the style's width factor", nothing, [this] { standard().widthFactor = 0.5; }},
        {"the style's width factor, one bit", nothing, [this] { standard().widthFactor = std::nextafter(1.0, 2.0); }},
        {"the style's oblique angle", nothing, [this] { standard().oblique = 0.3; }},
        {"the drawing's folder, with the style's font file in it", nothing,
         [this] {
             fs::copy_file(kSerif, folder / "DejaVuSans.ttf");
             db().folder = folder.string();
         }},
        {"the font cache, reset once the folder has the style's font file",
         [this] { db().folder = folder.string(); },
         [this] {
             fs::copy_file(kSerif, folder / "DejaVuSans.ttf");
             qvsim::resetFontCache();
         }},
        {"the record's style", nothing,
         [this] { edit([](QvDbMText* m) { return m->setTextStyleName(L"Narrow"); }); }},
        {"a style added by the name the record gives",
         [this] { paragraph().style = qvsim::internName(L"Added later"); },
         [this] { db().addStyle(L"Added later", "DejaVuSerif.ttf"); }},
        {"the style, by undo of the command that changed it",
         [this] {
             qvsim::beginCommand(db());
             standard().widthFactor = 0.5;
             qvsim::endCommand(db());
         },
         [this] { ASSERT_TRUE(qvsim::undoLastCommand(db())); }},
        {"the record's height", nothing,
         [this] { edit([](QvDbMText* m) { return m->setTextHeight(std::nextafter(3.0, 4.0)); }); }},
        {"the record's width", nothing, [this] { edit([](QvDbMText* m) { return m->setWidth(12.0); }); }},
        {"the record's line spacing", nothing,
         [this] { edit([](QvDbMText* m) { return m->setLineSpacingFactor(1.5); }); }},
        {"the record's contents, of the same length", nothing,
         [this] { edit([](QvDbMText* m) { return m->setContents(L"First line\\PSecond LINE"); }); }},
    };
    for (const Case& c : cases) {
        loadFixture("db_every_kind.json");
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.before();
        const SizeBits before = askedByTheModule();
        EXPECT_EQ(before, freshSize(paragraph(), db())) << c.what << ", before";
        EXPECT_EQ(askedByTheModule(), before) << c.what << ", asked again";
        c.change();
        const SizeBits other = askedByTheModule("31");
        EXPECT_EQ(other, freshSize(qvsim::asMTextRecord(*qvsim::resolveObjectId(idOf("31"))), db())) << c.what;
        const SizeBits after = askedByTheModule();
        EXPECT_EQ(after, freshSize(paragraph(), db())) << c.what;
        EXPECT_NE(after, before) << c.what << ": the change changes nothing";
        qvsim::resetFontCache();
    }
}

// Two drawings whose styles of one name use different fonts, a paragraph in neither
// drawing, and more styles than are kept at once, asked in turn for several rounds:
// each paragraph answers its own drawing's and style's fresh size.
TEST_F(ParagraphSizeStamp, ParagraphsOfManyStylesAndTwoDrawingsInTurnEachAnswerTheirOwn)
{
    qvsim::Database& first = loadFixture("db_every_kind.json");
    qvsim::Database& second = loadFixture("db_every_kind.json");
    const int secondStandard = second.findStyle(L"Standard");
    ASSERT_GE(secondStandard, 0);
    second.styles()[static_cast<std::size_t>(secondStandard)].font = "DejaVuSerif.ttf";
    const char* fonts[] = {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf", "DejaVuSansCondensed.ttf"};
    std::vector<std::wstring> names = {L"Standard"};
    for (int i = 0; i < 7; ++i) {
        names.push_back(L"Style " + std::to_wstring(i));
        for (qvsim::Database* d : {&first, &second})
            d->addStyle(names.back(), fonts[i % 4], 1.0 + 0.125 * (i % 3), i % 2 ? 0.1 : 0.0);
    }
    struct Asked {
        MTextRecord record;
        const qvsim::Database* db;
    };
    std::vector<Asked> paragraphs(names.size() * 2);
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        MTextRecord& m = paragraphs[i].record;
        m.contents = L"Room " + std::to_wstring(i) + L"\\PArea 30 m2";
        m.textHeight = 2.5;
        m.style = (i % 2 ? second : first).styles()[static_cast<std::size_t>((i / 2) % names.size())].name;
        paragraphs[i].db = i % 2 ? &second : &first;
    }
    for (int round = 0; round < 3; ++round)
        for (const Asked& p : paragraphs)
            for (int ask = 0; ask < 2; ++ask)
                EXPECT_EQ(askedSize(p.record, *p.db), freshSize(p.record, *p.db))
                    << qvsim::toUtf8(p.record.contents) << ", round " << round;
    EXPECT_NE(askedSize(paragraphs[0].record, first), askedSize(paragraphs[0].record, second))
        << "the two drawings' Standard styles measure alike";
}

#if !defined(_WIN32)

// A font the search gives for this time only (its file could not be opened for a cause
// that may pass, here no file descriptor left) is looked up again at every ask, each
// telling the failure, and the paragraph finds its own font once the cause has passed.
TEST_F(ParagraphSizeStamp, AFontGivenForThisTimeOnlyIsLookedUpAtEveryAsk)
{
    if (limits_test::kSanitized)
        GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own to check memory";
    loadFixture("db_every_kind.json");
    const MTextRecord& m = paragraph();
    const qvsim::Database& d = db();
    qvsim::resetFontCache();
    qvsim::takeFontFailure();
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const int spare = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(spare, 0);
    std::vector<int> held;
    SizeBits standIn[2];
    std::string failures[2];
    {
        rlimit low = limit;
        low.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        for (int fd; (fd = ::dup(spare)) >= 0;)
            held.push_back(fd);
        const int cause = errno;
        for (int i = 0; i < 2; ++i) {
            standIn[i] = askedSize(m, d);
            failures[i] = qvsim::takeFontFailure();
        }
        for (int fd : held)
            ::close(fd);
        ::close(spare);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        ASSERT_EQ(cause, EMFILE);
    }
    EXPECT_NE(failures[0], "") << "the first ask told no failure";
    EXPECT_NE(failures[1], "") << "the second ask was answered without looking the font up";
    EXPECT_EQ(standIn[1], standIn[0]);
    const SizeBits own = askedSize(m, d);
    EXPECT_EQ(qvsim::takeFontFailure(), "");
    EXPECT_EQ(own, freshSize(m, d));
    EXPECT_NE(own, standIn[0]) << "the stand-in measures as the style's own font";
}

#endif  // !defined(_WIN32): descriptors and their limit as POSIX has them

}  // namespace
