// The page's files (HTML, CSS, JavaScript), embedded into the program at build time so
// that qvhost serves them without reading anything from disk.
#pragma once

#include <cstddef>
#include <string_view>

namespace qvsim {

struct PageAsset {
    const char* path;         // "/", "/page.js", ...
    const char* contentType;  // with its charset
    const unsigned char* data;
    std::size_t size;
};

// Null for a path the page does not have.
const PageAsset* findPageAsset(std::string_view path);

}  // namespace qvsim
