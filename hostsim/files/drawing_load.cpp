// Loading a drawing: its bytes read and checked, parsed on one thread or the entities
// on several, a fault reported with the file's line, and the entry points.
#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/files/drawing_builder.h"
#include "hostsim/files/drawing_bytes.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/files/entity_runs.h"
#include "hostsim/files/text_checks.h"
#include "hostsim/progress/interrupt.h"

namespace qvsim {

namespace {

std::size_t lineOfOffset(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The line of an offset in a file, read again: loading parses the file's bytes in
// place, so only the file itself still has them as they were.
std::size_t lineInFile(const std::string& path, std::size_t offset)
{
    std::ifstream in(path, std::ios::binary);
    std::size_t line = 1;
    char buf[1 << 16];
    while (offset > 0 && in) {
        in.read(buf, static_cast<std::streamsize>(std::min(offset, sizeof buf)));
        const auto n = static_cast<std::size_t>(in.gcount());
        line += static_cast<std::size_t>(std::count(buf, buf + n, '\n'));
        offset -= std::min(offset, n);
        if (n == 0)
            break;
    }
    return line;
}

// Control characters from a file are shown as escapes, never sent to the terminal:
// C0 and DEL as \x1b, C1 (U+0080 to U+009F, which some terminals obey) as \u009b.
std::string printable(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else if (u == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
            const auto c1 = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[c1 >> 4];
            out += hex[c1 & 0xF];
        } else {
            out += text[i];
        }
    }
    return out;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What follows a parallel read of the entities array: the rest of the top level,
// parsed on its own behind a stand-in opening written over the array's last bytes
// (read by then), `{"":0` ending at its ']'. The builder skips the stand-in's events.
bool parseAfterEntities(char* text, std::size_t arrayEnd, bool checkSurrogates, DrawingBuilder& builder,
                        std::size_t& errorOffset, std::string& message)
{
    static constexpr char kStandIn[] = "{\"\":0";
    constexpr std::size_t kLength = sizeof kStandIn - 1;
    const std::size_t start = arrayEnd + 1 - kLength;
    std::memcpy(text + start, kStandIn, kLength);
    builder.resumeAfterEntities(3);
    JsonReader reader;
    std::size_t end = 0;
    return parseJsonAt<false>(text, start, 0, checkSurrogates, builder, reader, end, errorOffset, message);
}

// Parses `bytes` (the file's text and its zero padding) into a new database. `line`
// finds the line of an offset in the text as it was; `reload` puts the file's text in
// `bytes` again, for a second read on one thread.
template <class LineOf, class Reload>
bool loadBytes(DrawingBytes& bytes, std::size_t length, const std::string& sourceName, LineOf line, Reload reload,
               std::unique_ptr<Database>& out, std::string& error, std::vector<std::string>* notes)
{
    // A byte-order mark is allowed at the start, as editors on some systems write one.
    std::size_t skip = 0;
    if (std::string_view(bytes.data(), length).substr(0, kByteOrderMark.size()) == kByteOrderMark)
        skip = kByteOrderMark.size();
    // A large drawing's model space is read on several threads, when there are several.
    bool parallel = length - skip >= parallelLoading().smallestFile && loadingThreads() > 1;
    for (;;) {
        const TextChecks checks = checkText(bytes.data() + skip, length - skip, parallel ? loadingThreads() : 1);
        if (checks.zeroByte) {
            const auto at = static_cast<std::size_t>(
                static_cast<const char*>(std::memchr(bytes.data(), '\0', length)) - bytes.data());
            error = printable(sourceName + ":" + std::to_string(line(at)) +
                              ": not valid JSON: a zero byte (the file is not text)");
            return false;
        }
        try {
            auto db = std::make_unique<Database>();
            if (const auto slash = sourceName.find_last_of("/\\"); slash != std::string::npos)
                db->folder = sourceName.substr(0, slash);
            else if (sourceName != "<string>")
                db->folder = ".";
            // About one object for every 300 bytes of a drawing (bench/): its tables are
            // sized once instead of growing step by step.
            constexpr std::size_t kBytesPerObject = 300;
            db->reserveObjects(length / kBytesPerObject);
            DrawingBuilder builder(*db);
            char* const text = bytes.data() + skip;
            const bool checkSurrogates = checks.surrogateEscape;
            if (parallel)
                builder.haltAtEntities();
            std::size_t errorOffset = 0, end = 0;
            std::string message;
            JsonReader reader;
            bool parsed = parseJsonAt<false>(text, 0, 0, checkSurrogates, builder, reader, end, errorOffset, message);
            if (builder.stoppedAt()) {
                std::size_t arrayEnd = 0;
                const RunsRead runs = readEntityRuns(builder, text, length - skip, builder.stoppedAt(), checkSurrogates, arrayEnd);
                parsed = runs == RunsRead::Done &&
                         parseAfterEntities(text, arrayEnd, checkSurrogates, builder, errorOffset, message);
                if (!parsed && !interruptRequested()) {
                    // Whatever is wrong, the read on one thread finds it first in the file.
                    db.reset();
                    if (!reload(bytes, error)) {
                        error = printable(error);
                        return false;
                    }
                    parallel = false;
                    continue;
                }
            }
            if (takeInterrupt()) {  // Ctrl-C while the file was read: it is not opened half-way
                error = printable(sourceName + ": " + kInterruptedReason + "; nothing was opened");
                return false;
            }
            if (!parsed) {
                error = printable(sourceName + ":" + std::to_string(line(errorOffset + skip)) + ": " + message);
                return false;
            }
            if (notes)
                for (const std::string& n : builder.notes())
                    notes->push_back(printable(sourceName + ": " + n));
            out = std::move(db);
            return true;
        } catch (const std::bad_alloc&) {
            error = printable(sourceName + ": out of memory while loading the drawing");
            return false;
        } catch (const std::exception& e) {
            // Nothing else is thrown by design; should it be, the session still goes on.
            error = printable(sourceName + ": cannot be loaded (" + e.what() + ")");
            return false;
        }
    }
}

}  // namespace

bool loadDrawingString(std::string_view json, std::unique_ptr<Database>& out, std::string& error,
                       const std::string& sourceName, std::vector<std::string>* notes)
{
    DrawingBytes bytes;
    if (!bytes.allocate(json.size())) {
        error = sourceName + ": out of memory while loading the drawing";
        return false;
    }
    std::memcpy(bytes.data(), json.data(), json.size());
    auto reload = [&](DrawingBytes& again, std::string&) {
        std::memcpy(again.data(), json.data(), json.size());
        return true;
    };
    return loadBytes(bytes, json.size(), sourceName, [&](std::size_t at) { return lineOfOffset(json, at); }, reload,
                     out, error, notes);
}

bool loadDrawingFile(const std::string& path, std::unique_ptr<Database>& out, std::string& error,
                     std::vector<std::string>* notes)
{
    DrawingBytes bytes;
    if (!readDrawingBytes(path, bytes, error)) {
        error = printable(error);
        return false;
    }
    const std::size_t length = bytes.length();
    // The file as it is now: one changed meanwhile is read as it stands, whole.
    auto reload = [&](DrawingBytes& again, std::string& why) {
        if (!readDrawingBytes(path, again, why))
            return false;
        if (again.length() != length) {
            why = path + ": changed while it was read; open it again";
            return false;
        }
        return true;
    };
    return loadBytes(bytes, length, path, [&](std::size_t at) { return lineInFile(path, at); }, reload, out, error,
                     notes);
}

}  // namespace qvsim
