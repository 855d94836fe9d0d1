// Reads the STRINGTABLE of a Windows resource script, the one string source of a
// module, as rcgen needs it for the Linux resource file.
//
// Takes what windres takes for such a file: `#pragma code_page(65001)`, `#include`d
// headers of `#define NAME value` lines, comments, STRINGTABLE blocks (BEGIN/END or
// braces, memory options ignored) of `id [,] "text"` entries whose ids are numbers,
// defined names or sums of them, and narrow strings with "" for a quote and the escapes
// \n \t \r \b \f \v \\, \ooo and \xhh.
// Refuses, with "file:line: message", what would not come out the same from windres or
// is surely a mistake: L"..." strings (windres garbles UTF-8 in them), bytes past ASCII
// without code page 65001, malformed UTF-8, NUL characters, other resource kinds,
// conditional directives, undefined or duplicate ids, ids past 0xFFFF, strings longer
// than a string table holds (65535 UTF-16 units), escapes that compilers read apart
// (\" \a \' \?) and a \x followed by a third hex digit.
//
// Errors: parseStringTable answers false and sets `error`; `table` is then unspecified.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/resource_file.h"

namespace qvwin::rc {

// Finds an #include'd file: `name` as written, `from` the path of the including file;
// answers false when it is not found, else its path and contents.
using IncludeReader =
    std::function<bool(const std::string& name, const std::string& from, std::string& path, std::string& text)>;

struct StringTable {
    std::vector<StringTableEntry> entries;  // sorted by id
    std::vector<std::string> filesRead;     // the script and every header it included
};

bool parseStringTable(const std::string& scriptPath, const std::string& scriptText, const IncludeReader& includes,
                      StringTable& table, std::string& error);

}  // namespace qvwin::rc
