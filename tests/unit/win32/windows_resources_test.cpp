// The resource libraries as Windows sees them: real resource-only DLLs made by windres
// from the same scripts as the Linux resource files, read by the real LoadStringW, and
// strings outside the basic plane (surrogate pairs) cut by LoadStringW, by the module's
// string loader and by the formatter.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "crxapps/tscale/module_state.h"
#include "crxapps/tscale/res/resource.h"
#include "platform/win32/wformat.h"
#include "tests/fixtures/win32_strings.h"
#include "windows_paths.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kAsData = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;

// A resource library loaded as data for the test's lifetime.
struct DataLibrary {
    explicit DataLibrary(const fs::path& path) : handle(LoadLibraryExW(path.c_str(), nullptr, kAsData)) {}
    ~DataLibrary()
    {
        if (handle)
            FreeLibrary(handle);
    }
    DataLibrary(const DataLibrary&) = delete;
    DataLibrary& operator=(const DataLibrary&) = delete;
    HMODULE handle;
};

std::wstring load(HMODULE library, UINT id)
{
    wchar_t buffer[256];
    const int n = LoadStringW(library, id, buffer, static_cast<int>(std::size(buffer)));
    return n > 0 ? std::wstring(buffer, static_cast<std::size_t>(n)) : std::wstring();
}

const wchar_t kSmile[] = L"smile \U0001F600 end";  // "smile " then the pair at units 6 and 7

}  // namespace

TEST(WindowsResources, WindresKeepsEveryKindOfString)
{
    DataLibrary strings(win32_test::ownFolder() / L"win32_strings.dll");
    ASSERT_NE(strings.handle, nullptr) << "error " << GetLastError();
    struct Expected {
        UINT id;
        std::wstring text;
    };
    const Expected table[] = {
        {WIN32_IDS_ZERO, L"zero"},
        {WIN32_IDS_NEWLINES, L"\nline two\n"},
        {WIN32_IDS_QUOTES, L"say \"hi\", then \"bye\""},
        {WIN32_IDS_ESCAPES, L"tab\tback\\slash AB // not a comment"},
        {WIN32_IDS_LATIN, L"Größe: 5 µm"},
        {WIN32_IDS_ASTRAL, kSmile},
        {WIN32_IDS_LAST, L"last"},
        {200, L"second table"},
        {2, L""},  // no such string
    };
    for (const Expected& e : table)
        EXPECT_EQ(load(strings.handle, e.id), e.text) << "id " << e.id;
    EXPECT_EQ(std::wstring(kSmile).size(), 12u) << "the pair is two UTF-16 units";

    DataLibrary module(win32_test::ownFolder() / L"qvTscaleRes.dll");
    ASSERT_NE(module.handle, nullptr) << "error " << GetLastError();
    EXPECT_EQ(load(module.handle, IDS_CMD_SCALETEXT), L"SCALETEXT");
    EXPECT_EQ(load(module.handle, IDS_MSG_SCALED), L"\n%s text object(s) scaled.");
}

// The module's resource library holds resources and nothing that could run: no entry
// point, no code, no library it would pull in.
TEST(WindowsResources, TheModuleResourceLibraryIsResourcesOnly)
{
    std::ifstream in(win32_test::ownFolder() / L"qvTscaleRes.dll", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto read = [&](std::size_t offset, auto& value) {
        ASSERT_LE(offset + sizeof value, bytes.size()) << "a header past the end of the file";
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    };
    IMAGE_DOS_HEADER dos{};
    read(0, dos);
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    IMAGE_NT_HEADERS64 nt{};
    read(static_cast<std::size_t>(dos.e_lfanew), nt);
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_TRUE(nt.FileHeader.Characteristics & IMAGE_FILE_DLL);
    EXPECT_EQ(nt.OptionalHeader.AddressOfEntryPoint, 0u);
    EXPECT_EQ(nt.OptionalHeader.SizeOfCode, 0u);
    EXPECT_NE(nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].Size, 0u);

    // The import table, where the linker leaves one, is only its closing empty entry.
    const IMAGE_DATA_DIRECTORY imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.Size == 0)
        return;
    const std::size_t sections = static_cast<std::size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                 nt.FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section{};
        read(sections + i * sizeof section, section);
        if (imports.VirtualAddress < section.VirtualAddress ||
            imports.VirtualAddress >= section.VirtualAddress + section.Misc.VirtualSize)
            continue;
        IMAGE_IMPORT_DESCRIPTOR first{};
        read(section.PointerToRawData + (imports.VirtualAddress - section.VirtualAddress), first);
        EXPECT_EQ(first.Name, 0u) << "the resource library imports a library";
        return;
    }
    ADD_FAILURE() << "the import table is in no section";
}

// Windows counts a buffer in UTF-16 units and LoadStringW cuts wherever the buffer ends,
// between the halves of a pair too; the module's loader and the formatter never keep a
// lone first half.
TEST(WindowsResources, StringsOutsideTheBasicPlane)
{
    DataLibrary strings(win32_test::ownFolder() / L"win32_strings.dll");
    ASSERT_NE(strings.handle, nullptr) << "error " << GetLastError();
    const std::wstring smile = kSmile;

    wchar_t buffer[32];
    ASSERT_EQ(LoadStringW(strings.handle, WIN32_IDS_ASTRAL, buffer, 8), 7);
    EXPECT_EQ(std::wstring(buffer), smile.substr(0, 7)) << "the system keeps the first half";

    setResourceLibraryForTests(strings.handle);
    struct Cut {
        int size;
        std::wstring module;     // what the module's loader keeps
        std::wstring formatted;  // what the formatter keeps of "%s"
    };
    const Cut cuts[] = {
        {7, smile.substr(0, 6), smile.substr(0, 6)},  // the cut just before the pair
        {8, smile.substr(0, 6), smile.substr(0, 6)},  // the cut inside the pair
        {9, smile.substr(0, 8), smile.substr(0, 8)},  // just after it
        {32, smile, smile},
    };
    for (const Cut& c : cuts) {
        const int n = loadResString(WIN32_IDS_ASTRAL, buffer, c.size);
        EXPECT_EQ(std::wstring(buffer), c.module) << "module, size " << c.size;
        EXPECT_EQ(n, static_cast<int>(c.module.size())) << "module, size " << c.size;
        const int m = qvwin::formatBounded(buffer, c.size, L"%s", smile);
        EXPECT_EQ(std::wstring(buffer), c.formatted) << "formatter, size " << c.size;
        EXPECT_EQ(m, static_cast<int>(c.formatted.size())) << "formatter, size " << c.size;
    }
    // The precision counts units too, and stops before a pair it would split.
    qvwin::formatBounded(buffer, 32, L"[%.7s]", smile);
    EXPECT_EQ(std::wstring(buffer), L"[" + smile.substr(0, 6) + L"]");
    setResourceLibraryForTests(nullptr);
}
