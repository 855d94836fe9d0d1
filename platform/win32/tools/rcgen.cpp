// rcgen: makes a module's Linux resource file from its resource script's STRINGTABLE.
//
//   rcgen [-I DIR]... [--depfile FILE] -o OUTPUT SCRIPT.rc
//
// The output is written whole or not at all (a temporary file renamed into place), so a
// failed run never leaves a half file that a build would take as up to date. Exit code
// 0 on success, 1 for a script it refuses (the message names file and line), 2 for bad
// arguments or a file that cannot be read or written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/resource_file.h"
#include "platform/win32/tools/rc_string_table.h"

namespace fs = std::filesystem;

namespace {

bool readFile(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return static_cast<bool>(in) || in.eof();
}

// Written beside `path` and renamed over it.
bool writeWhole(const fs::path& path, const std::string& bytes)
{
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error)
        fs::remove(temporary, error);
    return !error;
}

std::string depfileEscape(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\')
            out.push_back('\\');
        if (c == '$')
            out.push_back('$');
        out.push_back(c);
    }
    return out;
}

int usage()
{
    std::cerr << "usage: rcgen [-I DIR]... [--depfile FILE] -o OUTPUT SCRIPT.rc\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> includeDirs;
    fs::path output, depfile, script;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-I" && hasValue)
            includeDirs.emplace_back(argv[++i]);
        else if (arg.rfind("-I", 0) == 0 && arg.size() > 2)
            includeDirs.emplace_back(arg.substr(2));
        else if (arg == "-o" && hasValue)
            output = argv[++i];
        else if (arg == "--depfile" && hasValue)
            depfile = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && script.empty())
            script = arg;
        else
            return usage();
    }
    if (output.empty() || script.empty())
        return usage();

    std::string text;
    if (!readFile(script, text)) {
        std::cerr << "rcgen: cannot read " << script.string() << "\n";
        return 2;
    }
    // A quoted include is looked for beside the file that includes it, then in -I folders.
    const qvwin::rc::IncludeReader includes = [&](const std::string& name, const std::string& from,
                                                  std::string& path, std::string& contents) {
        std::vector<fs::path> candidates{fs::path(from).parent_path() / name};
        for (const fs::path& dir : includeDirs)
            candidates.push_back(dir / name);
        for (const fs::path& candidate : candidates)
            if (fs::is_regular_file(candidate) && readFile(candidate, contents)) {
                path = candidate.lexically_normal().string();
                return true;
            }
        return false;
    };

    qvwin::rc::StringTable table;
    std::string error;
    if (!qvwin::rc::parseStringTable(script.string(), text, includes, table, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    if (!writeWhole(output, qvwin::encodeStringTable(table.entries))) {
        std::cerr << "rcgen: cannot write " << output.string() << "\n";
        return 2;
    }
    if (!depfile.empty()) {
        std::string rule = depfileEscape(output.string()) + ":";
        for (const std::string& file : table.filesRead)
            rule += " " + depfileEscape(fs::absolute(file).lexically_normal().string());
        if (!writeWhole(depfile, rule + "\n")) {
            std::cerr << "rcgen: cannot write " << depfile.string() << "\n";
            return 2;
        }
    }
    return 0;
}
