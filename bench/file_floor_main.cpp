// qvbench-files: loading and saving drawing files against the floor of this machine,
// measured in the same run on the same file.
//
//   qvbench-files [--sizes=10000,100000,1000000] [--workdir=FOLDER]
//   qvbench-files --make N FILE         the host's file of N text objects
//   qvbench-files --child FILE SAVED    one load and save (what each size runs)
//   qvbench-files --save-parts FILE SAVED  where a save's time goes: the text made on
//                                       one thread and on all, with no file; the save
//
// For each size the host's own file of a generated drawing is loaded and saved again
// (loadDrawingFile, saveDrawingFile) in a fresh process, which reports its times and
// its memory: the peak while loading and what stays after, both less what the process
// held before, per text object. The floor is what no reader and writer of the file
// can avoid: reading the file into memory, a bare SAX parse of it in place (RapidJSON,
// every value looked at and dropped) and writing as many bytes with one buffered write
// and an fsync. Each figure is the median of its repetitions. Then a drawing of only
// tables (layers, styles, blocks), whose load must grow with their size, not its square.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <rapidjson/reader.h>

#include "bench/size_list.h"
#include "bench/drawing_generator.h"
#include "bench/memory_use.h"
#include "hostsim/db/database.h"
#include "hostsim/files/drawing_bytes.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/files/drawing_save.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// ---- the child: one load and one save, its figures on standard output ----

int childRun(const char* drawing, const char* savedPath)
{
    const std::size_t before = qvbench::residentBytes();
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    const auto loadStart = Clock::now();
    if (!qvsim::loadDrawingFile(drawing, db, error)) {
        std::fprintf(stderr, "qvbench-files: %s\n", error.c_str());
        return 1;
    }
    const double load = secondsSince(loadStart);
    const std::size_t peak = qvbench::peakResidentBytes();
    const std::size_t after = qvbench::residentBytes();
    const auto saveStart = Clock::now();
    if (!qvsim::saveDrawingFile(*db, savedPath, error)) {
        std::fprintf(stderr, "qvbench-files: %s\n", error.c_str());
        return 1;
    }
    const double save = secondsSince(saveStart);
    std::printf("%.9f %.9f %zu %zu %zu\n", load, save, before, peak, after);
    return 0;
}

// The parts of a save, each the median of five: making the text alone (into memory,
// on one thread and on the save's own threads), then the whole save to a file. What
// the save takes past the text is its writing, fsync and rename.
int saveParts(const char* drawing, const char* savedPath)
{
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    if (!qvsim::loadDrawingFile(drawing, db, error)) {
        std::fprintf(stderr, "qvbench-files: %s\n", error.c_str());
        return 1;
    }
    auto timed = [&](auto&& work) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            if (!work()) {
                std::fprintf(stderr, "qvbench-files: %s\n", error.c_str());
                std::exit(1);
            }
            times.push_back(secondsSince(start));
        }
        return median(times);
    };
    std::string text;
    const double serial = timed([&] { return qvsim::saveDrawingString(*db, text, error, {1, 0}); });
    const double threads = timed([&] { return qvsim::saveDrawingString(*db, text, error, {}); });
    const double oneThreadSave = timed([&] { return qvsim::saveDrawingFile(*db, savedPath, error, {1, 0}); });
    const double save = timed([&] { return qvsim::saveDrawingFile(*db, savedPath, error); });
    std::printf("| bytes | text, one thread s | text, all threads s | save, one thread s | save s |\n"
                "|---:|---:|---:|---:|---:|\n| %zu | %.3f | %.3f | %.3f | %.3f |\n",
                text.size(), serial, threads, oneThreadSave, save);
    return 0;
}

struct ChildFigures {
    double load = 0, save = 0;
    double peakGrowth = 0, heldGrowth = 0;  // bytes
};

bool runChild(const char* self, const std::string& drawing, const std::string& saved, ChildFigures& out)
{
    const std::string command = std::string("'") + self + "' --child '" + drawing + "' '" + saved + "'";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return false;
    double load = 0, save = 0;
    std::size_t before = 0, peak = 0, after = 0;
    const int got = std::fscanf(p, "%lf %lf %zu %zu %zu", &load, &save, &before, &peak, &after);
    const int status = ::pclose(p);
    if (got != 5 || status != 0)
        return false;
    out = {load, save, static_cast<double>(peak) - static_cast<double>(before),
           static_cast<double>(after) - static_cast<double>(before)};
    return true;
}

// ---- the floor ----

// Into fresh memory, as a process that opens the drawing once has it: mapped for each
// run, so that no run reuses pages an earlier one faulted in. In huge pages where the
// system has them, as the host reads a drawing: the floor gets no worse a start.
struct FreshBuffer {
    explicit FreshBuffer(std::size_t n) : size(n)
    {
        void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
        if (data)
            qvsim::preferHugePages(data, n);
    }
    ~FreshBuffer()
    {
        if (data)
            ::munmap(data, size);
    }
    char* data;
    std::size_t size;
};

bool readWhole(const std::string& path, char* buffer, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buffer[done] = '\0';
    return done == size;
}

// Looks at every value and keeps nothing.
struct LookAtEach : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, LookAtEach> {
    std::size_t values = 0;
    bool Default() { return ++values, true; }
};

bool writeWithFsync(const std::string& path, const char* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

struct Floor {
    double read = 0, parse = 0, write = 0;
    double total() const { return read + parse + write; }
};

// One run of the floor: read, parse in place, write the bytes read (over a file of the
// same size, as a save replaces the drawing).
bool measureFloor(const std::string& drawing, std::size_t size, const std::string& scratch, Floor& out)
{
    FreshBuffer buffer(size + 1);
    if (!buffer.data)
        return false;
    auto start = Clock::now();
    if (!readWhole(drawing, buffer.data, size))
        return false;
    out.read = secondsSince(start);
    start = Clock::now();
    LookAtEach handler;
    rapidjson::InsituStringStream stream(buffer.data);
    rapidjson::Reader reader;
    if (reader.Parse<rapidjson::kParseInsituFlag>(stream, handler).IsError())
        return false;
    out.parse = secondsSince(start);
    start = Clock::now();
    if (!writeWithFsync(scratch, buffer.data, size))
        return false;
    out.write = secondsSince(start);
    return true;
}

// A drawing of `n` layers, `n` styles and `n` blocks (each holding a line): loading
// it must grow with `n`, not with its square.
std::string tablesDrawing(std::size_t n)
{
    std::string s = "{\"format\": \"qvhx-drawing\", \"version\": 1,\n\"layers\": [";
    for (std::size_t i = 0; i < n; ++i)
        s += (i ? ",\n" : "") + std::string("{\"name\": \"L") + std::to_string(i) + "\"}";
    s += "],\n\"styles\": [";
    for (std::size_t i = 0; i < n; ++i)
        s += (i ? ",\n" : "") + std::string("{\"name\": \"S") + std::to_string(i) + "\", \"font\": \"DejaVuSans.ttf\"}";
    s += "],\n\"blocks\": [";
    for (std::size_t i = 0; i < n; ++i) {
        char handle[32];
        std::snprintf(handle, sizeof handle, "%zX", i + 16);
        s += (i ? ",\n" : "") + std::string("{\"name\": \"B") + std::to_string(i) +
             "\", \"entities\": [{\"type\": \"LINE\", \"handle\": \"" + handle +
             "\", \"start\": [0, 0, 0], \"end\": [1, 0, 0]}]}";
    }
    return s + "],\n\"entities\": []}\n";
}

// Seconds to load the tables drawing of `n` entries each, the median of three.
double tablesLoad(std::size_t n)
{
    const std::string json = tablesDrawing(n);
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<qvsim::Database> db;
        std::string error;
        const auto start = Clock::now();
        if (!qvsim::loadDrawingString(json, db, error)) {
            std::fprintf(stderr, "qvbench-files: %s\n", error.c_str());
            return 0.0;
        }
        times.push_back(secondsSince(start));
    }
    return median(times);
}

// The host's own file of the generated drawing: what OPEN reads after a SAVE.
bool makeDrawing(std::size_t n, const std::string& path, std::size_t& texts, std::size_t& bytes)
{
    qvbench::DrawingCounts counts;
    const std::string json = qvbench::generateDrawing(n, &counts);
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    if (!qvsim::loadDrawingString(json, db, error) || !qvsim::saveDrawingFile(*db, path, error)) {
        std::fprintf(stderr, "qvbench-files: %s\n", error.c_str());
        return false;
    }
    texts = counts.texts;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    bytes = static_cast<std::size_t>(std::ftell(f));
    std::fclose(f);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return childRun(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--save-parts") == 0)
        return saveParts(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {  // a file to look at or profile
        std::size_t texts = 0, bytes = 0;
        return makeDrawing(std::strtoull(argv[2], nullptr, 10), argv[3], texts, bytes) ? 0 : 1;
    }
    std::vector<std::size_t> sizes{10'000, 100'000, 1'000'000};
    const char* tmp = std::getenv("TMPDIR");
    std::string work = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0 && qvbench::parseSizes(argv[i] + 8, sizes))
            continue;
        if (std::strncmp(argv[i], "--workdir=", 10) == 0) {
            work = argv[i] + 10;
            continue;
        }
        std::fprintf(stderr, "usage: qvbench-files [--sizes=N,...] [--workdir=FOLDER]\n");
        return 2;
    }

    std::printf("\n## Drawing files: load + save against the floor (read + bare SAX parse + write and fsync)\n\n");
    std::printf("| text objects | file MB | load s | save s | load+save s | MB/s | floor s (read + parse + write) "
                "| ratio | load ns/text | peak B/text | held B/text |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    struct Row {
        std::size_t texts;
        double ratio, nsPerText, peak, held;
    };
    std::vector<Row> rows;
    int status = 0;
    for (std::size_t n : sizes) {
        const std::string drawing = work + "/qvbench-files-" + std::to_string(n) + ".json";
        const std::string saved = work + "/qvbench-files-" + std::to_string(n) + "-saved.json";
        std::size_t texts = 0, bytes = 0;
        if (!makeDrawing(n, drawing, texts, bytes))
            return 1;
        // Runs of the host and of the floor take turns: both meet the machine as it is.
        const int repetitions = n >= 1'000'000 ? 3 : 5;
        const std::string scratch = work + "/qvbench-files-floor.json";
        std::vector<double> loads, saves, totals, peaks, helds, reads, parses, writes, floors;
        for (int i = 0; i < repetitions; ++i) {
            ChildFigures c;
            if (!runChild(argv[0], drawing, saved, c)) {
                std::fprintf(stderr, "qvbench-files: the load and save of %zu texts failed\n", n);
                return 1;
            }
            loads.push_back(c.load);
            saves.push_back(c.save);
            totals.push_back(c.load + c.save);
            peaks.push_back(c.peakGrowth);
            helds.push_back(c.heldGrowth);
            Floor f;
            if (!measureFloor(drawing, bytes, scratch, f)) {
                std::fprintf(stderr, "qvbench-files: the floor of %zu texts could not be measured\n", n);
                return 1;
            }
            reads.push_back(f.read);
            parses.push_back(f.parse);
            writes.push_back(f.write);
            floors.push_back(f.total());
        }
        std::remove(scratch.c_str());
        const Floor floor{median(reads), median(parses), median(writes)};
        std::remove(drawing.c_str());
        std::remove(saved.c_str());
        const double total = median(totals);
        const Row row{texts, total / median(floors), median(loads) * 1e9 / static_cast<double>(texts),
                      median(peaks) / static_cast<double>(texts), median(helds) / static_cast<double>(texts)};
        rows.push_back(row);
        std::printf("| %zu | %.1f | %.3f | %.3f | %.3f | %.0f | %.3f (%.3f + %.3f + %.3f) | %.2fx | %.0f | %.0f | %.0f |\n",
                    texts, static_cast<double>(bytes) / 1e6, median(loads), median(saves), total,
                    2.0 * static_cast<double>(bytes) / 1e6 / total, median(floors), floor.read, floor.parse,
                    floor.write, row.ratio, row.nsPerText, row.peak, row.held);
        std::fflush(stdout);
    }

    // Tables: layers, styles and blocks, by the thousand.
    std::printf("\n## Drawing files: loading tables (n layers, n styles, n blocks of one line each)\n\n");
    std::printf("| n | load s | ns per entry |\n|---:|---:|---:|\n");
    const double small = tablesLoad(20'000), large = tablesLoad(200'000);
    std::printf("| 20000 | %.3f | %.0f |\n| 200000 | %.3f | %.0f |\n", small, small * 1e9 / 60'000, large,
                large * 1e9 / 600'000);

    // The goals, each met or missed.
    std::printf("\n| goal | measured | |\n|---|---:|---|\n");
    auto goal = [&](const std::string& what, double measured, double limit, const char* unit) {
        const bool met = measured <= limit;
        std::printf("| %s | %.2f%s | %s |\n", what.c_str(), measured, unit, met ? "met" : "MISSED");
        if (!met)
            status = 3;
    };
    for (const Row& r : rows) {
        if (r.texts >= 100'000)
            goal("load+save within 1.3x the floor at " + std::to_string(r.texts), r.ratio, 1.3, "x");
        if (r.texts >= 1'000'000) {
            goal("peak memory of the load at most 1024 B/text", r.peak, 1024, " B");
            goal("held after the load at most 600 B/text", r.held, 600, " B");
        }
    }
    if (rows.size() >= 2 && rows.front().texts <= 10'000 && rows.back().texts >= 1'000'000)
        goal("load cost per text at " + std::to_string(rows.back().texts) + " within 1.15x that at " +
                 std::to_string(rows.front().texts),
             rows.back().nsPerText / rows.front().nsPerText, 1.15, "x");
    // Ten times the entries: a load that grew with the square of the tables would cost
    // ten times as much per entry; lookups that leave the caches cost a little more.
    if (small > 0.0)
        goal("load cost per table entry at 200000 at most 3x that at 20000 (not quadratic: 10x)",
             (large / 10.0) / small, 3.0, "x");
    return status;
}
