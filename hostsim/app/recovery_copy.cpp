// Copies of changed drawings kept when a session ends with nobody to ask.
#include "hostsim/app/recovery_copy.h"

#include <filesystem>
#include <system_error>

#include "hostsim/base/user_state.h"
#include "hostsim/files/drawing_file.h"

namespace qvsim {
namespace {

namespace fs = std::filesystem;

// Limits both the search for a free name and the listing of copies, so every name that can be
// written is also looked for.
constexpr int kMostCopies = 99;

// Links are not followed, so a link to nowhere still counts as taken and is not written through.
// When the system cannot tell, for want of permission say, the name counts as taken too.
bool taken(const fs::path& p)
{
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found || (ec && ec != std::errc::no_such_file_or_directory);
}

// The first free name in `folder`, or an empty path when all are taken.
fs::path freeName(const fs::path& folder, const std::string& stem)
{
    for (int n = 1; n <= kMostCopies; ++n) {
        fs::path p = folder / recoveryName(stem, n);
        if (!taken(p))
            return p;
    }
    return {};
}

// On success sets `kept` and `path`; on failure sets only `error`, replacing what it held.
bool saveInto(const Database& db, const fs::path& folder, const std::string& stem, KeptCopy& copy)
{
    const fs::path target = freeName(folder, stem);
    if (target.empty()) {
        copy.error = (folder.empty() ? std::string("the current folder") : folder.string()) + " holds " +
                     std::to_string(kMostCopies) + " copies already";
        return false;
    }
    std::string error;
    if (!saveDrawingFile(db, target.string(), error)) {
        copy.error = error;
        return false;
    }
    copy.kept = true;
    copy.path = target.string();
    return true;
}

}  // namespace

// For "plan", 1 gives "plan.recovered.json" and 2 gives "plan.recovered-2.json".
std::string recoveryName(const std::string& stem, int n)
{
    return stem + (n <= 1 ? ".recovered.json" : ".recovered-" + std::to_string(n) + ".json");
}

// "a/plan.json" gives "plan". Only the lower-case ending is cut, and a file named just ".json"
// keeps its name, as the stem would be empty.
std::string recoveryStem(const std::string& drawingPath)
{
    if (drawingPath.empty())
        return "Drawing";
    std::string name = fs::path(drawingPath).filename().string();
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
        name.resize(name.size() - 5);
    return name.empty() ? "Drawing" : name;
}

KeptCopy keepRecoveryCopy(const Database& db, const std::string& drawingPath, const std::string& stateFolder)
{
    KeptCopy copy;
    const std::string stem = recoveryStem(drawingPath);
    // Beside the drawing (a drawing named without a folder: in the current one, named so).
    const fs::path beside = drawingPath.empty() ? fs::path() : fs::path(drawingPath).parent_path();
    if (saveInto(db, beside, stem, copy))
        return copy;
    // The reason from the first try is still in `copy.error`.
    if (stateFolder.empty())
        return copy;
    const fs::path recovered = fs::path(stateFolder) / "recovered";
    // The "x" only stands for a file name, so that `recovered` itself is among the folders made.
    if (!makeParentFolders((recovered / "x").string())) {
        copy.error += "; " + recovered.string() + " cannot be made";
        return copy;
    }
    // The second try overwrites the error, so the first reason is set aside to report both. When
    // the second try succeeds the first reason stays in `error`; callers must go by `kept`.
    const std::string besideError = copy.error;
    if (!saveInto(db, recovered, stem, copy))
        copy.error = besideError + "; " + copy.error;
    return copy;
}

std::vector<std::string> recoveryCopiesOf(const std::string& drawingPath)
{
    std::vector<std::string> copies;
    std::error_code ec;
    // A drawing whose time cannot be read, such as one never saved, has no copies to list.
    const fs::file_time_type drawn = fs::last_write_time(drawingPath, ec);
    if (ec)
        return copies;
    const fs::path folder = fs::path(drawingPath).parent_path();
    const std::string stem = recoveryStem(drawingPath);
    // Goes through all the numbers without stopping at a gap, since an earlier copy may have been
    // deleted.
    for (int n = 1; n <= kMostCopies; ++n) {
        const fs::path p = folder / recoveryName(stem, n);
        const fs::file_time_type kept = fs::last_write_time(p, ec);
        // Equal times count as newer, because a coarse file clock can give a copy the same time as
        // the drawing.
        if (!ec && kept >= drawn)
            copies.push_back(p.string());
    }
    return copies;
}

}  // namespace qvsim
