// The resource-script reader of rcgen: what it takes, and what it refuses with the
// file and line of the fault.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/win32/tools/rc_string_table.h"

namespace {

using Headers = std::map<std::string, std::string>;

// Keeps the result of one parser run together, so a test can check the verdict, the entries and
// the error text after parse() has returned.
struct Parsed {
    bool ok = false;
    qvwin::rc::StringTable table;
    std::string error;

    // Searches the entries in order and returns the first with this id. An absent id gives
    // "<missing>", so a lost entry shows up as a plain text mismatch in the failing expectation.
    std::string text(std::uint16_t id) const
    {
        for (const auto& e : table.entries)
            if (e.id == id)
                return e.utf8;
        return "<missing>";
    }
};

// Runs the parser on a script held in memory, with the headers served from a map, so no test here
// depends on files on disk. The name "script.rc" is what the expected messages and the filesRead
// list show for the script itself.
Parsed parse(const std::string& script, const Headers& headers = {})
{
    // The second parameter is left unnamed because the lookup goes by header name alone. A name
    // absent from the map answers false, which is how the "cannot find #include" refusal is
    // reached.
    const qvwin::rc::IncludeReader reader = [&](const std::string& name, const std::string&, std::string& path,
                                                std::string& text) {
        const auto found = headers.find(name);
        if (found == headers.end())
            return false;
        // The path reported back is the bare name, so faults inside a header are expected as
        // "bad.h:1" with no folder in front.
        path = name;
        text = found->second;
        return true;
    };
    Parsed p;
    p.ok = qvwin::rc::parseStringTable("script.rc", script, reader, p.table, p.error);
    return p;
}

}  // namespace

TEST(RcStringTable, ReadsWhatWindresReads)
{
    // The values come out as ID_B = 10 + 2 = 12 through the nested base.h, and ID_LONG = 0x20
    // through a continued line. ID_GONE is defined in base.h and removed again in ids.h.
    const Headers headers = {
        {"ids.h", "#pragma once\n#include \"base.h\"\n#define ID_A 1 // first\n#define ID_B (ID_BASE + 2) /* sum */\n"
                  "#define ID_LONG \\\n  0x20\n#undef ID_GONE\n"},
        {"base.h", "#pragma once\n#define ID_BASE 10\n#define ID_GONE 5\n"},
    };
    // One script mixes the accepted forms: an id with and without a comma, BEGIN/END and braces,
    // the L suffix on a number, comments between and after entries, and a "//" inside a string
    // that must stay text. Including ids.h twice must not count as a conflicting definition.
    const Parsed p = parse("#pragma code_page(65001)\n"
                           "#include \"ids.h\"\n"
                           "#include \"ids.h\"\n"
                           "STRINGTABLE DISCARDABLE\n"
                           "BEGIN\n"
                           "  ID_B, \"b // kept\"   // comment\n"
                           "  ID_A \"say \"\"hi\"\"\"\n"
                           "  /* block\n comment */ ID_LONG \"\\n\\t\\\\\\x41\\102\"\n"
                           "  ID_BASE | 0x100 \"ö 😀\"\n"
                           "END\n"
                           "STRINGTABLE { 7L \"braces\" }\n",
                           headers);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.table.entries.size(), 5u);
    // The script gives the ids in the order 12, 1, 32, 266, 7, so 1 in front shows that the parser
    // sorted them.
    EXPECT_EQ(p.table.entries.front().id, 1) << "sorted by id";
    EXPECT_EQ(p.text(1), "say \"hi\"");
    EXPECT_EQ(p.text(7), "braces");
    EXPECT_EQ(p.text(12), "b // kept");
    // The escapes are decoded one by one: newline, tab, one backslash, hex 41 as A and octal 102
    // (66) as B.
    EXPECT_EQ(p.text(0x20), "\n\t\\AB");
    // The id is 10 | 0x100 = 266 = 0x10A, and the text must come through as the same UTF-8 bytes.
    EXPECT_EQ(p.text(0x10A), "\xC3\xB6 \xF0\x9F\x98\x80");
    EXPECT_EQ(p.table.filesRead, (std::vector<std::string>{"script.rc", "ids.h", "base.h", "ids.h", "base.h"}));
}

TEST(RcStringTable, RefusesWithFileAndLine)
{
    // Put in front of the cases that need bytes past ASCII, which would otherwise be refused for
    // the lacking code page before reaching the fault under test.
    const std::string utf8 = "#pragma code_page(65001)\n";
    const std::string maxString(65535, 'a');
    std::string astral;
    // The limit counts UTF-16 units, not characters: each of these takes two, so 32768 of them are
    // one unit too long.
    for (int i = 0; i < 32768; ++i)
        astral += "\xF0\x9F\x98\x80";  // 65536 UTF-16 units
    struct Refusal {
        const char* label;
        std::string script;
        std::string message;  // part of the error
    };
    const Refusal refusals[] = {
        {"wide string", "STRINGTABLE BEGIN 1 L\"x\" END", "L\"...\""},
        {"non-ASCII without code page", "STRINGTABLE BEGIN\n1 \"\xC3\xB6\" END", "script.rc:2: characters past ASCII"},
        {"other code page", "#pragma code_page(1252)\n", "only #pragma code_page(65001)"},
        {"malformed UTF-8", utf8 + "STRINGTABLE BEGIN 1 \"\\xC3\" END", "malformed UTF-8"},
        {"NUL", "STRINGTABLE BEGIN 1 \"a\\0b\" END", "NUL"},
        {"undefined id", "STRINGTABLE BEGIN\n\nIDS_NOPE \"x\" END", "script.rc:3: IDS_NOPE is not defined"},
        {"duplicate id", "STRINGTABLE BEGIN\n1 \"a\"\n1 \"b\" END", "script.rc:3: string id 1 defined twice (first at script.rc:2)"},
        {"duplicate across tables", "STRINGTABLE BEGIN 1 \"a\" END STRINGTABLE BEGIN 1 \"b\" END", "defined twice"},
        {"id past 0xFFFF", "STRINGTABLE BEGIN 65536 \"x\" END", "outside 0..65535"},
        {"negative id", "STRINGTABLE BEGIN -1 \"x\" END", "outside 0..65535"},
        {"unterminated string", "STRINGTABLE BEGIN 1 \"x\nEND", "unterminated string"},
        {"adjacent strings", "STRINGTABLE BEGIN 1 \"a\" \"b\" END", "adjacent strings"},
        {"string without id", "STRINGTABLE BEGIN \"a\" END", "without an id"},
        {"id without string", "STRINGTABLE BEGIN 1 2 END", "expected a string"},
        {"missing END", "STRINGTABLE BEGIN 1 \"a\"", "without END"},
        {"conditional", "#ifdef X\n#endif\n", "#ifdef is not supported"},
        {"other resource", "1 ICON \"a.ico\"", "only STRINGTABLE"},
        {"language", "LANGUAGE 9, 1\n", "LANGUAGE"},
        {"missing header", "#include \"nope.h\"\n", "cannot find #include \"nope.h\""},
        {"header with statements", "#include \"bad.h\"\n", "bad.h:1: an included header may hold only"},
        {"redefinition", "#define A 1\n#define A 2\n", "defined again with another value (first at script.rc:1)"},
        {"self reference", "#define A (A + 1)\nSTRINGTABLE BEGIN A \"x\" END", "in terms of itself"},
        {"not a number", "#define A \"x\"\nSTRINGTABLE BEGIN A \"x\" END", "script.rc:2: in the value of A (defined at script.rc:1): expected a number"},
        {"function-like macro", "#define F(x) x\n", "function-like"},
        {"leading zero", "STRINGTABLE BEGIN 010 \"x\" END", "leading zero"},
        {"three hex digits", "STRINGTABLE BEGIN 1 \"\\x414\" END", "two hex digits"},
        {"unknown escape", "STRINGTABLE BEGIN 1 \"\\q\" END", "unknown escape"},
        {"backslash quote", "STRINGTABLE BEGIN 1 \"\\\"\" END", "write \"\" for a quote"},
        {"\\a", "STRINGTABLE BEGIN 1 \"\\a\" END", "backspace"},
        {"\\'", "STRINGTABLE BEGIN 1 \"\\'\" END", "not an escape for windres"},
        {"line continuation in a string", "STRINGTABLE BEGIN 1 \"a\\\nb\" END", "unterminated string"},
        {"unterminated comment", "/* open\n", "unterminated comment"},
        {"too long", "STRINGTABLE BEGIN 1 \"" + maxString + "a\" END", "longer than a string table entry"},
        {"too long in UTF-16 units", utf8 + "STRINGTABLE BEGIN 1 \"" + astral + "\" END", "65535 UTF-16 units"},
    };
    const Headers headers = {{"bad.h", "STRINGTABLE BEGIN END\n"}};
    for (const Refusal& r : refusals) {
        const Parsed p = parse(r.script, headers);
        EXPECT_FALSE(p.ok) << r.label;
        // Only part of the message is compared, but it is enough to show that the script was
        // refused for the intended reason and not for another fault.
        EXPECT_NE(p.error.find(r.message), std::string::npos) << r.label << ": " << p.error;
    }

    // The accepting side of the limit: the same string with one more "a" is refused in the table
    // above.
    const Parsed longest = parse("STRINGTABLE BEGIN 1 \"" + maxString + "\" END");
    EXPECT_TRUE(longest.ok) << "65535 units fit: " << longest.error;
}
