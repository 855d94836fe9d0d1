// The demo as the README runs it: qvhost opens the plan, runs the demo script with the
// module loaded, and the before/after picture matches the reference picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "svg_compare.h"

namespace fs = std::filesystem;

namespace {

// Runs the host program through the shell in a scratch folder, then judges the run by its exit
// code, its transcript and the files it wrote. The picture is compared with a reference kept among
// the sources; on a mismatch the new picture is saved next to the reference. Files are read whole
// and in binary, and one that cannot be opened reads as an empty string, which the picture check
// relies on.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Demo, RunsAndDrawsTheReferencePicture)
{
    const fs::path source = QVHX_SOURCE_DIR;
    const fs::path bin = QVHX_BIN_DIR;
    // The process id keeps test runs going on at the same time out of each other's folders.
    // Leftovers under the same name are cleared first, so an old picture cannot pass for a new
    // one.
    const fs::path work = fs::temp_directory_path() / ("qvhx_demo_" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "demo-out");

#if defined(_WIN32)
    // cmd.exe: double quotes, and full paths with their drive (the work folder may be on
    // another drive than the sources).
    const auto quoted = [](const fs::path& p) {
        std::string q = "\"";
        q += fs::absolute(p).make_preferred().string();
        q += '"';
        return q;
    };
    const std::string command = "cd /d " + quoted(work) + " && " + quoted(bin / "qvhost.exe") + " --strict --load " +
                                quoted(bin / "qvTscale.crx") + " --script " + quoted(source / "examples/demo.scr") +
                                " " + quoted(source / "examples/demo.json") + " > transcript.txt 2>&1";
#else
    const std::string command = "cd '" + work.string() + "' && '" + (bin / "qvhost").string() +
                                "' --strict --load '" + (bin / "qvTscale.crx").string() + "' --script '" +
                                (source / "examples/demo.scr").string() + "' '" +
                                (source / "examples/demo.json").string() + "' > transcript.txt 2>&1";
#endif
    // The && in the command makes a failed cd count as a failure too.
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(work / "transcript.txt");

    const std::string transcript = readFile(work / "transcript.txt");
    EXPECT_EQ(transcript.find("Warning"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("Error"), std::string::npos) << transcript;
    EXPECT_TRUE(fs::exists(work / "demo-out/demo-edited.json"));

    const fs::path reference = source / "tests/fixtures/demo_before_after.svg";
    const std::string actual = readFile(work / "demo-out/before-after.svg");
    ASSERT_FALSE(actual.empty()) << "the demo drew no picture";
    const fs::path written = source / "tests/fixtures/demo_before_after.actual.svg";
    std::string difference;
    // A missing reference takes the same path as a differing one, with the difference text left
    // empty.
    if (!fs::exists(reference) || !render_test::sameAfterRounding(readFile(reference), actual, 0.011, difference)) {
        std::ofstream(written, std::ios::binary) << actual;
        FAIL() << "the demo picture differs from " << reference << ": " << difference
               << "\nthe new picture is " << written;
    }
    // Clears a picture left by an earlier failed run. FAIL and a failed ASSERT return before this
    // point, so the work folder then stays for inspection.
    fs::remove(written);
    fs::remove_all(work);
}
