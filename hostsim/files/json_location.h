// Where a value sits in a JSON text: the line a reader's error is reported at.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

// One step from the root: a member name, or a position in an array.
struct JsonStep {
    std::string key;
    std::size_t index = 0;
    bool isIndex = false;
};
using JsonPath = std::vector<JsonStep>;

// The 1-based line of a byte offset.
std::size_t lineOfOffset(std::string_view json, std::size_t offset);
// The 1-based line where the value at `path` begins (its member name for a value that
// is missing is found through the object holding it); 1 when the path is not there.
std::size_t lineOfPath(std::string_view json, const JsonPath& path);

}  // namespace qvsim
