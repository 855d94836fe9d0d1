// Finding font files: name clean-up, candidate names and folder listings.
#include "hostsim/geometry/font_files.h"

#include <filesystem>
#include <system_error>

#include "hostsim/base/program_folder.h"

namespace qvsim {
// Takes a style's font entry to a path on disk: the entry is cut to a bare file name, expanded
// into candidate names, and these are looked up in a folder listing. Listing keys and looked-up
// names both pass through asciiLower, which is what makes them meet. Listings are read from disk
// on each call and not kept here.
std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace {

namespace fs = std::filesystem;

}  // namespace

FontFolderListing listFontFolder(const std::string& folder, bool recursive, std::error_code* failure)
{
    FontFolderListing listing;
    std::error_code ec;
    if (failure)
        failure->clear();
    if (folder.empty() || !fs::is_directory(folder, ec))
        return listing;
    auto add = [&](const fs::directory_entry& entry) {
        std::error_code fileEc;
        // is_regular_file follows links: a link to a device or a folder is skipped.
        if (!entry.is_regular_file(fileEc))
            return;
        // The same name in two sub-folders: the smaller path wins, whatever order the
        // folder is read in.
        const std::string path = entry.path().string();
        // Names that differ only in case share a key: of /f/A.ttf and /f/a.ttf the first is kept,
        // as 'A' sorts before 'a'. emplace leaves an existing entry alone, hence the comparison
        // after it.
        auto [it, added] = listing.emplace(asciiLower(entry.path().filename().string()), path);
        if (!added && path < it->second)
            it->second = path;
    };
    const auto options = fs::directory_options::skip_permission_denied;
    if (recursive) {
        fs::recursive_directory_iterator it(folder, options, ec), end;
        // increment(ec) reports an error where ++ would throw; files added before the error stay
        // in the listing.
        for (; !ec && it != end; it.increment(ec))
            add(*it);
    } else {
        fs::directory_iterator it(folder, options, ec), end;
        for (; !ec && it != end; it.increment(ec))
            add(*it);
    }
    if (ec && failure)
        *failure = ec;
    return listing;
}

std::string fontFileName(std::string_view styleFont)
{
    const std::size_t slash = styleFont.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? styleFont : styleFont.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    // Without the cast, bytes of 0x80 and up would be negative where char is signed, and UTF-8
    // names would be refused.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return {};
    return std::string(name);
}

std::vector<std::string> fontFileCandidates(const std::string& fileName)
{
    std::vector<std::string> names;
    if (fileName.empty())
        return names;
    names.push_back(fileName);
    // Any dot counts as an extension: "arial" gives four names, "my.font" only itself.
    if (fileName.find('.') == std::string::npos)
        for (const char* ext : {".ttf", ".otf", ".ttc"})
            names.push_back(fileName + ext);
    return names;
}

std::string findInListing(const FontFolderListing& listing, const std::vector<std::string>& names)
{
    // The order of `names` decides, so an exact name beats one with an added extension.
    for (const std::string& name : names) {
        const auto found = listing.find(asciiLower(name));
        if (found != listing.end())
            return found->second;
    }
    return {};
}

const std::vector<std::string>& systemFontFolders()
{
    static const std::vector<std::string> folders{"/usr/share/fonts", "/usr/local/share/fonts"};
    return folders;
}

std::string shippedFontFolder()
{
    const fs::path program = executableFolder();
    if (program.empty())
        return {};
    const fs::path folder = program / "fonts";
    std::error_code ec;
    // The error_code overload keeps a failed check from throwing; it answers "" instead.
    return fs::is_directory(folder, ec) ? folder.string() : std::string();
}

}  // namespace qvsim
