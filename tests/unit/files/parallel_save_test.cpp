// Saving on several threads: the file is byte for byte what one thread writes, whatever
// the chunks and threads; a failure while workers run keeps the old file, leaves nothing
// beside it and stops every worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "hostsim/db/database.h"
#include "hostsim/db/records.h"
#include "hostsim/faults/faults.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/files/drawing_save.h"
#include "hostsim/files/ordered_chunks.h"
#include "hostsim/progress/interrupt.h"
#include "tests/support/host_fixture.h"

namespace fs = std::filesystem;

namespace {

// Every kind the writer knows, kinds it does not model, unknown members, integers kept
// as integers, escapes and text outside ASCII; a block that holds as many entities.
std::string mixedDrawing(int n)
{
    std::string block, model;
    for (int i = 0; i < n; ++i) {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        const std::string h = handle, at = std::to_string(i) + ".125, " + std::to_string(-i) + ", 0";
        std::string e;
        switch (i % 5) {
        case 0:
            e = "{\"type\": \"TEXT\", \"handle\": \"" + h + "\", \"text\": \"caf\u00e9 \\\"" + std::to_string(i) +
                "\\\" \\\\ \\t\", \"position\": [" + at + "], \"height\": 2.5, \"rotation\": 0.1, \"color\": 3}";
            break;
        case 1:
            e = "{\"type\": \"MTEXT\", \"handle\": \"" + h + "\", \"contents\": \"a\\\\Pb \u4e2d\", \"location\": [" +
                at + "], \"textHeight\": 2, \"width\": 30}";
            break;
        case 2:
            e = "{\"type\": \"LINE\", \"handle\": \"" + h + "\", \"start\": [" + at + "], \"end\": [1, 2, 3]}";
            break;
        case 3:
            e = "{\"type\": \"CIRCLE\", \"handle\": \"" + h + "\", \"center\": [" + at +
                "], \"radius\": 4, \"extra\": {\"a\": [1, 2.5, null]}}";
            break;
        default:
            e = "{\"handle\": \"" + h + "\", \"type\": \"INSERT\", \"block\": \"B\", \"position\": [" + at +
                "], \"attributes\": [{\"type\": \"ATTRIB\", \"handle\": \"" + h + "0000\", \"tag\": \"T\", "
                "\"text\": \"v" + std::to_string(i) + "\", \"position\": [0, 0, 0], \"height\": 1}]}";
        }
        model += (i ? ",\n" : "") + e;
        if (i % 5 != 4) {  // the block holds no reference to itself
            std::snprintf(handle, sizeof handle, "%X", 0x7000000 + i);
            std::string inBlock = e;
            inBlock.replace(inBlock.find(h), h.size(), handle);
            block += (block.empty() ? "" : ",\n") + inBlock;
        }
    }
    return "{\"format\": \"qvhx-drawing\", \"version\": 1, \"blocks\": [{\"name\": \"B\", \"base\": [0, 0, 0], "
           "\"entities\": [" + block + "]}],\n\"entities\": [" + model + "], \"after\": true}\n";
}

std::unique_ptr<qvsim::Database> loaded(const std::string& json)
{
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    EXPECT_TRUE(qvsim::loadDrawingString(json, db, error)) << error;
    return db;
}

std::string contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const qvsim::SaveThreads kOneThread{1, 0};

struct Plan {
    unsigned threads;
    std::size_t perChunk;
};
const Plan kPlans[] = {{2, 1}, {3, 2}, {4, 3}, {8, 7}, {2, 256}, {8, 64}, {0, 0}};

class ParallelSave : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        folder = fs::path(::testing::TempDir()) / ("db_parallel_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        qvsim::disarmFaults();
        fs::remove_all(folder);
        HostFixture::TearDown();
    }
    std::size_t filesIn() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    // Every plan, as a text and as a file, gives the bytes one thread gives.
    void expectSameAsOneThread(const qvsim::Database& db, const std::string& name)
    {
        std::string serial, error;
        ASSERT_TRUE(qvsim::saveDrawingString(db, serial, error, kOneThread)) << name << ": " << error;
        const fs::path file = folder / "drawing.json";
        for (const Plan& p : kPlans) {
            const std::string label = name + " with " + std::to_string(p.threads) + " threads, " +
                                      std::to_string(p.perChunk) + " a chunk";
            std::string text;
            ASSERT_TRUE(qvsim::saveDrawingString(db, text, error, {p.threads, p.perChunk})) << label << ": " << error;
            EXPECT_TRUE(text == serial) << label << ": the text differs";
            ASSERT_TRUE(qvsim::saveDrawingFile(db, file.string(), error, {p.threads, p.perChunk}))
                << label << ": " << error;
            EXPECT_TRUE(contents(file) == serial) << label << ": the file differs";
        }
    }
    fs::path folder;
};

TEST_F(ParallelSave, WritesWhatOneThreadWrites)
{
    for (const char* fixture : {"db_every_kind.json", "faults_every_kind.json", "render_codes.json"})
        expectSameAsOneThread(loadFixture(fixture), fixture);
    auto mixed = loaded(mixedDrawing(3000));
    ASSERT_TRUE(mixed);
    expectSameAsOneThread(*mixed, "mixed drawing");

    // Erased entities write nothing: whole chunks of them at the start, the middle and
    // the end of a list leave no stray separator.
    std::vector<std::uint32_t> list = mixed->modelSpace();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (i < 40 || (i >= 1000 && i < 1100) || i + 30 >= list.size() || i % 97 == 0)
            mixed->object(list[i])->erased = true;
    expectSameAsOneThread(*mixed, "mixed drawing with erased entities");
}

TEST_F(ParallelSave, AFailedWriteWhileWorkersRunKeepsTheOldFile)
{
    auto db = loaded(mixedDrawing(3000));
    ASSERT_TRUE(db);
    const qvsim::SaveThreads plan{4, 16};
    const fs::path file = folder / "drawing.json";
    std::string error;
    qvsim::countFaultCalls();
    ASSERT_TRUE(qvsim::saveDrawingFile(*db, file.string(), error, plan)) << error;
    const long writes = qvsim::faultCalls(qvsim::Fault::SaveWrite);
    qvsim::disarmFaults();
#ifndef _WIN32
    ASSERT_GT(writes, 50) << "a chunk a write";
#else
    ASSERT_GE(writes, 1) << "Windows gathers the pieces and replaces the file in one write";
#endif

    // The disk refuses the n-th write, with workers still writing chunks.
    for (long n = 1; n <= writes; n += (n < 8 ? 1 : 13)) {
        std::ofstream(file, std::ios::trunc) << "the old drawing";
        qvsim::armFault(qvsim::Fault::SaveWrite, n);
        EXPECT_FALSE(qvsim::saveDrawingFile(*db, file.string(), error, plan)) << "write " << n;
        qvsim::disarmFaults();
        EXPECT_NE(error.find("cannot write"), std::string::npos) << "write " << n << ": " << error;
#ifndef _WIN32  // the Windows message gives the system's error number
        EXPECT_NE(error.find("No space left"), std::string::npos) << "write " << n << ": " << error;
#endif
        EXPECT_EQ(contents(file), "the old drawing") << "write " << n;
        EXPECT_EQ(filesIn(), 1u) << "write " << n << ": the temporary file is left";
    }

    // A value that cannot be written, in a chunk in the middle: the reason one thread
    // gives, the old file kept.
    const std::vector<std::uint32_t>& list = db->modelSpace();
    qvsim::asTextRecord(*db->object(list[1500])).height = std::nan("");
    std::string serialError;
    std::string ignored;
    EXPECT_FALSE(qvsim::saveDrawingString(*db, ignored, serialError, kOneThread));
    EXPECT_FALSE(qvsim::saveDrawingFile(*db, file.string(), error, plan));
    EXPECT_EQ(error, serialError);
    EXPECT_NE(error.find("(entity 6DC)"), std::string::npos) << error;
    EXPECT_EQ(contents(file), "the old drawing");
    EXPECT_EQ(filesIn(), 1u);
    qvsim::asTextRecord(*db->object(list[1500])).height = 2.5;

    // Ctrl-C during the save: nothing saved, the request taken.
    qvsim::requestInterrupt();
    EXPECT_FALSE(qvsim::saveDrawingFile(*db, file.string(), error, plan));
    EXPECT_EQ(error, qvsim::kInterruptedReason);
    EXPECT_FALSE(qvsim::interruptRequested());
    EXPECT_EQ(contents(file), "the old drawing");
    EXPECT_EQ(filesIn(), 1u);
}

// The chunks come in order whatever order workers finish them in; a stop or a throw
// ends the run with every worker joined (the test would hang or crash otherwise).
TEST(OrderedChunks, TakesInOrderAndStopsCleanly)
{
    struct Case {
        const char* name;
        unsigned threads;
        std::size_t slots;
        std::size_t stopAt;   // take answers false at this chunk
        std::size_t throwAt;  // make throws at this chunk
    };
    constexpr std::size_t kNever = 1000;
    const Case cases[] = {
        {"no workers", 0, 1, kNever, kNever},   {"one slot", 3, 1, kNever, kNever},
        {"many", 8, 16, kNever, kNever},        {"stop early", 4, 8, 5, kNever},
        {"throw in a worker", 4, 8, kNever, 37}, {"throw in the first", 2, 2, kNever, 0},
    };
    constexpr std::size_t kChunks = 200;
    for (const Case& c : cases) {
        std::vector<std::size_t> inSlot(c.slots, kNever);
        std::vector<std::size_t> taken;
        std::atomic<int> making{0}, mostAtOnce{0};
        auto make = [&](std::size_t chunk, std::size_t slot) {
            if (chunk == c.throwAt)
                throw std::runtime_error("made badly");
            const int now = ++making;
            for (int m = mostAtOnce; now > m && !mostAtOnce.compare_exchange_weak(m, now);) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds((chunk * 7919) % 200));
            inSlot[slot] = chunk;
            --making;
        };
        auto take = [&](std::size_t chunk, std::size_t slot) {
            EXPECT_EQ(inSlot[slot], chunk) << c.name;
            taken.push_back(chunk);
            return chunk != c.stopAt;
        };
        bool answered = false, threw = false;
        try {
            answered = qvsim::runOrderedChunks(kChunks, c.threads, c.slots, make, take);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        // A throw stops the run at once: chunks made before it may not all be taken.
        if (c.throwAt == kNever)
            ASSERT_EQ(taken.size(), std::min(kChunks, c.stopAt + 1)) << c.name;
        else
            ASSERT_LE(taken.size(), c.throwAt) << c.name;
        for (std::size_t i = 0; i < taken.size(); ++i)
            EXPECT_EQ(taken[i], i) << c.name;
        EXPECT_EQ(threw, c.throwAt != kNever) << c.name;
        EXPECT_EQ(answered, c.stopAt == kNever && c.throwAt == kNever) << c.name;
        EXPECT_LE(static_cast<std::size_t>(mostAtOnce), c.slots) << c.name << ": more chunks made than slots";
        EXPECT_EQ(making, 0) << c.name << ": a worker still running";
    }
}

}  // namespace
