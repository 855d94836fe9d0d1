// What the page is shown, as JSON made on the host thread: the waiting prompt (with
// what a click there means), the open drawings, and the picture of the current one.
//
// Error contract: never fails; with no drawing open the picture is empty. Reading the
// drawing opens nothing and counts nothing (records are read directly).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvsim {

// The prompt now waiting: its last line, kind, keywords, the open drawings, the members
// of a selection being gathered, and the map from plan points to the current UCS.
std::string promptStateJson(std::wstring_view promptTail);

// Tells whether the picture must be made again: it changes with the current document,
// its database and every change the drawing keeps (a command that changed something,
// undo, redo, a setting), and the UCS. Not with a command that merely starts: commands
// change the drawing after their last prompt.
struct PictureKey {
    const void* document = nullptr;
    const void* database = nullptr;
    std::uint64_t edits = 0;
    std::size_t modelSpaceSize = 0;
    double ucs[9] = {};
    bool operator==(const PictureKey&) const = default;
};
PictureKey pictureKeyNow();

// Past this many objects the tooltips say only what the picture knows (handle, kind).
inline constexpr std::size_t kMostSummaries = 20000;

// The current drawing drawn with every overlay, the before/after picture of its last
// command, the map from world x, y to picture units, the handles that look different
// since before the last command, and each object's tooltip (what LIST prints for it).
std::string pictureStateJson();

}  // namespace qvsim
