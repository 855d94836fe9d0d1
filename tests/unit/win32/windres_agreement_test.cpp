// The one string source gives the same table on both platforms: windres's compiled
// STRINGTABLE (as the Windows resource DLL holds it) equals rcgen's resource file, for
// the module's script and the test script. Skipped where windres is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/win32/resource_file.h"

namespace fs = std::filesystem;

namespace {

using Table = std::map<std::uint16_t, std::wstring>;

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as empty, and
// resStrings turns that into an empty table, not an error.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Little-endian: bytes 34 12 give 0x1234. Without the unsigned casts a byte such as 0xFF would
// sign-extend and swamp the other one.
std::uint32_t u16(const std::string& d, std::size_t at)
{
    return static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8;
}
std::uint32_t u32(const std::string& d, std::size_t at) { return u16(d, at) | u16(d, at + 2) << 16; }

// The string tables of a compiled .res file: entries of {data size, header size, type,
// name, ...}, type 6 a block of 16 length-prefixed UTF-16 strings for ids (name-1)*16+i.
bool resStrings(const std::string& d, Table& table)
{
    for (std::size_t p = 0; p + 8 <= d.size();) {
        const std::uint32_t dataSize = u32(d, p), headerSize = u32(d, p + 4);
        // Sixteen bytes cover the type and name ids read below, and a nonzero header size makes
        // each pass advance.
        if (headerSize < 16 || p + headerSize + dataSize > d.size())
            return false;
        // 0xFFFF marks a numeric id where a spelled-out name could stand. The name sits at p + 12
        // only when the type is such an id.
        const bool typeIsId = u16(d, p + 8) == 0xFFFF;
        const bool nameIsId = typeIsId && u16(d, p + 12) == 0xFFFF;
        if (typeIsId && u16(d, p + 10) == 6 && nameIsId) {
            // Block 7 holds ids 96 to 111, so its entry i = 4 is string 100.
            const std::uint32_t block = u16(d, p + 14);
            std::size_t q = p + headerSize;
            for (std::uint32_t i = 0; i < 16 && q + 2 <= p + headerSize + dataSize; ++i) {
                const std::uint32_t n = u16(d, q);
                q += 2;
                std::wstring text;
                for (std::uint32_t k = 0; k < n; ++k, q += 2) {
                    std::uint32_t unit = u16(d, q);
                    if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < n) {  // a pair, as one wchar_t here
                        // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. The Linux wchar_t
                        // holds it whole, so k and q step over the second half.
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (u16(d, q + 2) - 0xDC00);
                        ++k, q += 2;
                    }
                    text.push_back(static_cast<wchar_t>(unit));
                }
                // A zero length marks an unused slot, which still takes its place in the block but
                // gets no table entry.
                if (n)
                    table[static_cast<std::uint16_t>((block - 1) * 16 + i)] = text;
            }
        }
        // Entries start on four-byte boundaries: one ending at 61 is followed by one at 64.
        p = (p + headerSize + dataSize + 3) & ~std::size_t{3};
    }
    return true;
}

}  // namespace

TEST(WindresAgreement, SameStringsFromBothCompilers)
{
    const std::string windres = WIN32_WINDRES, cpp = WIN32_CPP;
    if (windres.empty() || cpp.empty())
        GTEST_SKIP() << "windres (binutils-mingw-w64-x86-64) or cpp not installed";
    const fs::path scratch = fs::temp_directory_path() / ("qvwin_windres_" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const std::pair<fs::path, fs::path> pairs[] = {{WIN32_MODULE_RC, WIN32_MODULE_RES},
                                                   {WIN32_TEST_RC, WIN32_TEST_STRINGS}};
    for (const auto& [script, generated] : pairs) {
        const fs::path res = scratch / (script.stem().string() + ".res");
        // The single quotes carry paths with spaces through the shell. Error output goes to a file
        // so that it can be checked after a successful exit.
        const std::string command = "'" + windres + "' --preprocessor='" + cpp +
                                    "' --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED -I '" +
                                    script.parent_path().string() + "' -O res -i '" + script.string() + "' -o '" +
                                    res.string() + "' 2>'" + (scratch / "warnings").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(readAll(scratch / "warnings"), "") << script << ": windres warned";
        Table fromWindres, fromRcgen;
        ASSERT_TRUE(resStrings(readAll(res), fromWindres)) << script;
        ASSERT_TRUE(qvwin::decodeStringTable(readAll(generated), fromRcgen)) << generated;
        // Two empty tables would compare equal, so the comparison below proves something only if
        // this holds.
        EXPECT_FALSE(fromRcgen.empty());
        EXPECT_EQ(fromWindres, fromRcgen) << script;
    }
    fs::remove_all(scratch);
}
