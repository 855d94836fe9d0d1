// The rcgen program: a good script gives the table and a depfile naming its headers; a
// refused one names file and line and leaves an earlier output as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/win32/resource_file.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file unchanged, in binary mode. A file that cannot be opened gives an empty
// string, so callers see a content mismatch and not a separate error.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class RcgenTool : public ::testing::Test {
protected:
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    fs::path dir = fs::temp_directory_path() / ("qvwin_rcgen_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir / "include"); }
    void TearDown() override { fs::remove_all(dir); }

    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // rcgen is started on it.
    void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    // Runs rcgen; answers its exit code, its error output in `errors`.
    int run(const std::string& arguments, std::string& errors)
    {
        // The paths are put in single quotes for the shell, so spaces in them do no harm. Error
        // output goes to a file because std::system returns only a status.
        const std::string command = std::string("'") + WIN32_RCGEN + "' " + arguments + " 2>'" +
                                    (dir / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        errors = readAll(dir / "stderr");
        // A program ended by a signal has no exit code; -1 keeps that case apart from the codes 0,
        // 1 and 2 that the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

TEST_F(RcgenTool, WritesTableAndDepfile)
{
    write(dir / "include" / "ids.h", "#define IDS_HELLO 3\n");
    write(dir / "app.rc", "#pragma code_page(65001)\n#include \"ids.h\"\nSTRINGTABLE BEGIN IDS_HELLO \"hé\" END\n");
    const fs::path out = dir / "app.dll", dep = dir / "app.d";
    std::string errors;
    ASSERT_EQ(run("-I '" + (dir / "include").string() + "' --depfile '" + dep.string() + "' -o '" + out.string() +
                      "' '" + (dir / "app.rc").string() + "'",
                  errors),
              0)
        << errors;
    std::map<std::uint16_t, std::wstring> table;
    // The output is read back with the project's own decoder, so generator and reader are checked
    // against each other.
    ASSERT_TRUE(qvwin::decodeStringTable(readAll(out), table));
    EXPECT_EQ(table, (std::map<std::uint16_t, std::wstring>{{3, L"hé"}}));
    const std::string depfile = readAll(dep);
    // rfind with position 0 can match only at the start, so this requires the depfile to begin
    // with the output as its target.
    EXPECT_EQ(depfile.rfind(out.string() + ":", 0), 0u) << depfile;
    EXPECT_NE(depfile.find((dir / "include" / "ids.h").string()), std::string::npos) << depfile;
}

TEST_F(RcgenTool, RefusedScriptLeavesTheOutputAlone)
{
    write(dir / "bad.rc", "STRINGTABLE BEGIN\n  IDS_UNKNOWN \"x\"\nEND\n");
    const fs::path out = dir / "bad.dll";
    // Known content put in place first, so that an output truncated or replaced by the failed run
    // would be noticed.
    write(out, "earlier");
    std::string errors;
    // A refused script answers 1, while a missing script argument or an unreadable script file
    // answers 2.
    EXPECT_EQ(run("-o '" + out.string() + "' '" + (dir / "bad.rc").string() + "'", errors), 1);
    EXPECT_NE(errors.find("bad.rc:2: IDS_UNKNOWN is not defined"), std::string::npos) << errors;
    EXPECT_EQ(readAll(out), "earlier");
    EXPECT_FALSE(fs::exists(out.string() + ".tmp"));

    EXPECT_EQ(run("-o '" + out.string() + "'", errors), 2) << "no script";
    EXPECT_EQ(run("-o '" + out.string() + "' '" + (dir / "missing.rc").string() + "'", errors), 2);
}
