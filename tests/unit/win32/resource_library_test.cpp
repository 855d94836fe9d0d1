// Resource libraries: the generated test table read back through LoadLibraryExW and
// LoadStringW, with Windows's cut and missing-id rules, and files that are not tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/resource_file.h"
#include "platform/win32/win32.h"
#include "tests/fixtures/win32_strings.h"

namespace fs = std::filesystem;

namespace {

const fs::path kStrings = WIN32_TEST_STRINGS;  // made by rcgen from tests/fixtures/win32_strings.rc
// Both flags ask for the file as data only, which is how most tests here load the table.
constexpr DWORD kAsData = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;

// A scratch folder of this test process, removed afterwards.
struct ScratchDir {
    // The name depends on the process id alone, so two of these alive at once in one process would
    // share a folder, and the first to go would delete it for both.
    fs::path path = fs::temp_directory_path() / ("qvwin_test_" + std::to_string(::getpid()));
    ScratchDir() { fs::create_directories(path); }
    ~ScratchDir() { fs::remove_all(path); }
    fs::path write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the caller gets the path to load.
        std::ofstream(path / name, std::ios::binary) << bytes;
        return path / name;
    }
};

// Binary mode matters here: the tests cut and compare the exact bytes of the table. A file that
// cannot be opened reads as empty.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Loads the generated table afresh for each test and frees it afterwards, so that a test body can
// use the handle without checking it.
class ResourceLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = LoadLibraryExW(kStrings.wstring().c_str(), nullptr, kAsData);
        ASSERT_NE(library, nullptr) << kStrings << " error " << GetLastError();
    }
    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp has failed, and then there is no handle
        // to free.
        if (library) {
            EXPECT_TRUE(FreeLibrary(library));
        }
    }
    std::wstring load(UINT id)
    {
        wchar_t buffer[128];
        const int n = LoadStringW(library, id, buffer, static_cast<int>(std::size(buffer)));
        // The answer must count the characters without the terminator. The buffer starts
        // uninitialised, so this also relies on LoadStringW terminating it, for a missing id as
        // well.
        EXPECT_EQ(static_cast<std::size_t>(n), std::wcslen(buffer)) << "id " << id;
        return buffer;
    }
    HMODULE library = nullptr;
};

}  // namespace

TEST_F(ResourceLibrary, RoundTripThroughTheGenerator)
{
    struct Expected {
        UINT id;
        std::wstring text;
    };
    // The texts are written out here independently of the script, so a fault in either the
    // generator or the loader shows as a difference.
    const Expected strings[] = {
        {WIN32_IDS_ZERO, L"zero"},
        {WIN32_IDS_PLAIN, L"plain"},
        {WIN32_IDS_NEWLINES, L"\nline two\n"},
        {WIN32_IDS_QUOTES, L"say \"hi\", then \"bye\""},
        {WIN32_IDS_ESCAPES, L"tab\tback\\slash AB // not a comment"},
        {WIN32_IDS_LATIN, L"Größe: 5 µm"},
        {WIN32_IDS_ASTRAL, L"smile \U0001F600 end"},
        {WIN32_IDS_FORMAT, L"\n%s object(s) scaled."},
        {WIN32_IDS_LAST, L"last"},
        {200, L"second table"},
    };
    for (const Expected& s : strings)
        EXPECT_EQ(load(s.id), s.text) << "id " << s.id;
}

TEST_F(ResourceLibrary, LoadStringFollowsWindows)
{
    wchar_t buffer[16];
    // Fills the buffer with a marker before a call, so that cells the call did not write can be
    // told from those it did.
    const auto filled = [&] { std::fill(std::begin(buffer), std::end(buffer), L'#'); };

    // A missing id answers 0 and an empty string; an id past 16 bits names nothing
    // (it must not wrap round to id 1).
    for (UINT missing : {2u, 99u, 0x10001u}) {
        filled();
        EXPECT_EQ(LoadStringW(library, missing, buffer, 16), 0) << missing;
        EXPECT_EQ(buffer[0], L'\0') << missing;
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND) << missing;
    }

    // Cut to size - 1 and terminated ("plain" has 5 characters).
    struct Cut {
        int size;
        int answer;
        const wchar_t* text;
    };
    // With size 3 the answer is 2 and the text "pl", the third cell holding the terminator. Size 5
    // is one short of the whole word, 6 fits it exactly and 16 leaves room over.
    for (const Cut c : {Cut{1, 0, L""}, Cut{3, 2, L"pl"}, Cut{5, 4, L"plai"}, Cut{6, 5, L"plain"}, Cut{16, 5, L"plain"}}) {
        filled();
        EXPECT_EQ(LoadStringW(library, WIN32_IDS_PLAIN, buffer, c.size), c.answer) << "size " << c.size;
        EXPECT_EQ(std::wstring(buffer), c.text) << "size " << c.size;
        // The marker must survive from index size onwards: for size 3, cells 3 to 15 are
        // untouched.
        for (int i = c.size; i < 16; ++i)
            ASSERT_EQ(buffer[i], L'#') << "size " << c.size << " wrote at " << i;
    }

    // Size 0 leaves no room even for a terminator, so the buffer must stay as it was, unlike size
    // 1, which gives an empty string.
    filled();
    EXPECT_EQ(LoadStringW(library, WIN32_IDS_PLAIN, buffer, 0), 0) << "size 0";
    EXPECT_EQ(buffer[0], L'#') << "size 0 writes nothing";
    EXPECT_EQ(LoadStringW(library, WIN32_IDS_PLAIN, buffer, -4), 0);
    EXPECT_EQ(LoadStringW(library, WIN32_IDS_PLAIN, nullptr, 16), 0);
    // Without a library the answer is 0 and the buffer ends up as an empty string, as it does for
    // a missing id.
    EXPECT_EQ(LoadStringW(nullptr, WIN32_IDS_PLAIN, buffer, 16), 0) << "no library";
    EXPECT_EQ(buffer[0], L'\0');
}

TEST(ResourceLibraryLoading, HandlesAndFreeing)
{
    // Plain LoadLibraryW of a resource library loads it as data as well.
    HMODULE plain = LoadLibraryW(kStrings.wstring().c_str());
    ASSERT_NE(plain, nullptr);
    HMODULE data = LoadLibraryExW(kStrings.wstring().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    // Two loads of the same file must not share a handle, because the checks below free one and go
    // on using the other.
    EXPECT_NE(plain, data) << "each load is its own handle";
    wchar_t buffer[16];
    EXPECT_EQ(LoadStringW(plain, WIN32_IDS_PLAIN, buffer, 16), 5);
    EXPECT_EQ(GetModuleFileNameW(data, buffer, 16), 0u) << "a data file has no module file name";

    EXPECT_TRUE(FreeLibrary(plain));
    // A freed handle must be recognised as stale: reading through it answers 0, and freeing it
    // again fails with an error code.
    EXPECT_EQ(LoadStringW(plain, WIN32_IDS_PLAIN, buffer, 16), 0) << "freed";
    EXPECT_FALSE(FreeLibrary(plain)) << "freed twice";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(LoadStringW(data, WIN32_IDS_PLAIN, buffer, 16), 5) << "the other load is still there";
    EXPECT_TRUE(FreeLibrary(data));
    EXPECT_FALSE(FreeLibrary(nullptr));

    // The value 1 is no real handle; it only has to be non-null for the reserved argument to be
    // refused.
    EXPECT_EQ(LoadLibraryExW(kStrings.wstring().c_str(), reinterpret_cast<HANDLE>(1), kAsData), nullptr)
        << "reserved must be null";
    EXPECT_EQ(LoadLibraryExW(kStrings.wstring().c_str(), nullptr, kAsData | 0x100), nullptr)
        << "flags not emulated are refused";
    EXPECT_EQ(LoadLibraryExW(nullptr, nullptr, kAsData), nullptr);
    EXPECT_EQ(LoadLibraryExW(L"", nullptr, kAsData), nullptr);
}

// What is not a string table loads as nothing, and reading it runs nothing.
TEST(ResourceLibraryLoading, RefusesFilesThatAreNotTables)
{
    const std::string good = readAll(kStrings);
    ASSERT_TRUE(qvwin::looksLikeStringTable(good));

    // Every cut short of the whole file is refused.
    std::map<std::uint16_t, std::wstring> table;
    // Tries each length from 0 to one byte less than the whole, so a cut inside the header, an
    // entry's numbers or its text is covered alike.
    for (std::size_t n = 0; n < good.size(); ++n)
        ASSERT_FALSE(qvwin::decodeStringTable(std::string_view(good).substr(0, n), table)) << "cut at " << n;
    // None of the failed decodes may leave entries behind in the caller's map.
    EXPECT_TRUE(table.empty());
    ASSERT_TRUE(qvwin::decodeStringTable(good, table));

    // Builds one entry: the id and the byte length as 32-bit numbers, lowest byte first, then the
    // text without a terminator. entry(5, "a") gives 05 00 00 00 01 00 00 00 61.
    const auto entry = [](std::uint32_t id, const std::string& text) {
        std::string e;
        for (std::uint32_t v : {id, static_cast<std::uint32_t>(text.size())})
            for (int i = 0; i < 4; ++i)
                e.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return e + text;
    };
    // Builds a file from the magic, the version and the entry count, then the entries as given.
    // The count is passed separately so that it can disagree with what follows.
    const auto file = [](std::uint32_t version, std::uint32_t count, const std::string& entries) {
        std::string f(qvwin::kStringTableMagic);
        for (std::uint32_t v : {version, count})
            for (int i = 0; i < 4; ++i)
                f.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return f + entries;
    };
    struct Bad {
        const char* label;
        std::string bytes;
    };
    // Each case breaks one rule of the format. For the length past the end, entry(1, "abc") has 8
    // + 3 = 11 bytes and is cut to 10, leaving two of the three bytes announced. The ELF literal
    // is split because E is a hex digit and would otherwise be taken into the \x7f escape.
    const Bad bad[] = {
        {"another magic", "QVSTRTAX" + file(1, 0, "").substr(8)},
        {"another version", file(2, 0, "")},
        {"ids out of order", file(1, 2, entry(5, "a") + entry(4, "b"))},
        {"duplicate id", file(1, 2, entry(5, "a") + entry(5, "b"))},
        {"id past 16 bits", file(1, 1, entry(0x10000, "a"))},
        {"length past the end", file(1, 1, entry(1, "abc").substr(0, 10))},
        {"more entries announced", file(1, 2, entry(1, "a"))},
        {"bytes after the last entry", file(1, 1, entry(1, "a") + "x")},
        {"malformed UTF-8", file(1, 1, entry(1, "\xC3"))},
        {"an encoded surrogate", file(1, 1, entry(1, "\xED\xA0\x80"))},
        {"an ELF file", "\x7f" "ELF\x02\x01\x01"},
    };
    ScratchDir dir;
    for (const Bad& b : bad) {
        // The same bytes go through the decoder and then through the loader, which must turn the
        // refusal into a null handle and the bad format error.
        EXPECT_FALSE(qvwin::decodeStringTable(b.bytes, table)) << b.label;
        const fs::path path = dir.write("bad.dll", b.bytes);
        EXPECT_EQ(LoadLibraryExW(path.wstring().c_str(), nullptr, kAsData), nullptr) << b.label;
        EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT) << b.label;
    }
    // The accepting counterpart to the cases above: ids may have gaps as long as they rise, and a
    // text may be empty.
    EXPECT_TRUE(qvwin::decodeStringTable(file(1, 2, entry(1, "a") + entry(7, "")), table)) << "the smallest table";

    EXPECT_EQ(LoadLibraryExW((dir.path / "missing.dll").wstring().c_str(), nullptr, kAsData), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryExW(dir.path.wstring().c_str(), nullptr, kAsData), nullptr) << "a folder";
    // Were the script run, it would create "ran" in the current folder, which is where the last
    // check looks for it.
    const fs::path shell = dir.write("script.dll", "#!/bin/sh\ntouch ran\n");
    EXPECT_EQ(LoadLibraryW(shell.wstring().c_str()), nullptr) << "not a library, and not run";
    EXPECT_FALSE(fs::exists("ran"));
}

// A bare name is looked for beside the program only: a file planted in the current
// folder is not picked up; a name with a folder is taken as given.
TEST(ResourceLibraryLoading, BareNamesAreLookedForBesideTheProgramOnly)
{
    ScratchDir cwd;
    cwd.write("planted.dll", readAll(kStrings));
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is changed only around the three
    // loads and put back before the scratch folder is removed.
    fs::current_path(cwd.path);
    HMODULE planted = LoadLibraryExW(L"planted.dll", nullptr, kAsData);
    HMODULE explicitRelative = LoadLibraryExW(L"./planted.dll", nullptr, kAsData);
    // The same kind of bare name as the planted file, but this one exists in the program's own
    // folder and so must be found from any current folder.
    HMODULE besideProgram = LoadLibraryExW(kStrings.filename().wstring().c_str(), nullptr, kAsData);
    fs::current_path(before);

    EXPECT_EQ(planted, nullptr) << "the current folder is not searched";
    EXPECT_NE(explicitRelative, nullptr);
    EXPECT_NE(besideProgram, nullptr) << "the test program sits beside " << kStrings;
    // Only the two loads expected to succeed are freed, and each is checked first because the
    // expectations above do not stop the test.
    for (HMODULE h : {explicitRelative, besideProgram})
        if (h)
            FreeLibrary(h);
}
