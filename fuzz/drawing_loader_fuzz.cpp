// Fuzz target: the drawing loader, given any bytes as a drawing file's text.
//
// A drawing is either refused with a reason, or loaded; a loaded drawing saves, and
// what it saves loads back and saves to the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/geometry/fonts.h"

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "drawing loader: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvsim::setFontNoteSink([](const std::wstring&) {});  // a missing font is noted; not here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    if (!qvsim::loadDrawingString(text, db, error, "fuzz.json")) {
        if (error.empty())
            broken("refused without a reason", "");
        if (db)
            broken("refused, yet a drawing came out", error);
        return 0;
    }
    std::string saved;
    if (!qvsim::saveDrawingString(*db, saved, error))
        broken("a loaded drawing does not save", error);
    std::unique_ptr<qvsim::Database> again;
    if (!qvsim::loadDrawingString(saved, again, error, "fuzz-saved.json"))
        broken("a saved drawing does not load", error + "\n" + saved);
    std::string savedAgain;
    if (!qvsim::saveDrawingString(*again, savedAgain, error))
        broken("a reloaded drawing does not save", error);
    if (savedAgain != saved)
        broken("saving is not stable", "first:\n" + saved + "\nsecond:\n" + savedAgain);
    return 0;
}
