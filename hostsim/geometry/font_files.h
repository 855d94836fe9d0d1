// Finding a font file by name in the folders the host searches.
//
// Error contract: nothing throws; an unusable name or a name not found answers "", a
// folder that cannot be read lists nothing (and says why, when asked).
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace qvsim {

// Font file and family names are matched without regard to ASCII case.
std::string asciiLower(std::string_view s);

// The plain file name of a style's font entry: the part after the last '/' or '\',
// "" when nothing usable is left ("", ".", ".." or a name with control characters).
std::string fontFileName(std::string_view styleFont);

// The names a font file may have: the name itself, and for a name without an
// extension also the name with .ttf, .otf and .ttc.
std::vector<std::string> fontFileCandidates(const std::string& fileName);

// A folder's regular files (and, when `recursive`, those of its sub-folders) by their
// ASCII-lower-case file name; of two files of one name the smaller path wins.
// `failure` (when given) receives why an existing folder could not be read to its end
// (cleared when it was; sub-folders the user may not read are skipped, not a failure).
using FontFolderListing = std::unordered_map<std::string, std::string>;
FontFolderListing listFontFolder(const std::string& folder, bool recursive, std::error_code* failure = nullptr);

// The first of `names` in the listing, matched without regard to ASCII case.
std::string findInListing(const FontFolderListing& listing, const std::vector<std::string>& names);

// The system's font folders, searched recursively.
const std::vector<std::string>& systemFontFolders();

// The fonts shipped with the host: fonts/ beside the program (in the build tree and in an
// installed tree alike); empty when there is none.
std::string shippedFontFolder();

}  // namespace qvsim
