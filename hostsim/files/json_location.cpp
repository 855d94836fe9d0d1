// Finding a JSON value's line by walking the text once more with a SAX reader; only
// done when an error is to be reported, so loading itself keeps no positions.
#include "hostsim/files/json_location.h"

#include <algorithm>

#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

namespace qvsim {

namespace {

// Holds one frame per open container, so the frames' keys and indexes together spell the path of
// the value about to be read. In {"a":[1,2]} the 2 is reached with key "a" and index 1. The first
// match ends the parse, so among duplicate keys the earliest counts. The target and stream are
// held by reference and must outlive the finder.
class PathFinder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, PathFinder> {
public:
    PathFinder(const JsonPath& target, rapidjson::StringStream& stream) : m_target(target), m_stream(stream) {}

    bool Default() { return value(); }
    bool StartObject() { return open(false); }
    bool StartArray() { return open(true); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }
    bool Key(const char* s, rapidjson::SizeType n, bool)
    {
        m_frames.back().key.assign(s, n);
        return true;
    }

    std::size_t found = 0;
    bool hit = false;

private:
    struct Frame {
        bool array;
        std::size_t index = 0;
        std::string key;
    };

    bool matches() const
    {
        // An empty target matches while no container is open, which is the root value.
        if (m_frames.size() != m_target.size())
            return false;
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            const Frame& f = m_frames[i];
            const JsonStep& s = m_target[i];
            if (f.array != s.isIndex || (f.array ? f.index != s.index : f.key != s.key))
                return false;
        }
        return true;
    }
    bool record()
    {
        // The reader stands just after the value (or its opening bracket): the same line.
        found = m_stream.Tell();
        hit = true;
        return false;  // stop reading
    }
    void advance()
    {
        // Only arrays count; in an object the next Key overwrites the name.
        if (!m_frames.empty() && m_frames.back().array)
            ++m_frames.back().index;
    }
    bool value()
    {
        if (matches())
            return record();
        advance();
        return true;
    }
    bool open(bool array)
    {
        // Compared before the push, while the frames still describe where the container itself
        // sits.
        if (matches())
            return record();
        m_frames.push_back(Frame{array, 0, {}});
        return true;
    }
    bool close()
    {
        m_frames.pop_back();
        // The closed container was itself an element of its parent, so the parent's index moves on
        // only after the pop.
        advance();
        return true;
    }

    const JsonPath& m_target;
    rapidjson::StringStream& m_stream;
    std::vector<Frame> m_frames;
};

}  // namespace

std::size_t lineOfOffset(std::string_view json, std::size_t offset)
{
    // An offset past the end counts as the end, which keeps the iterator in range.
    offset = std::min(offset, json.size());
    return 1 + static_cast<std::size_t>(std::count(json.begin(), json.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::size_t lineOfPath(std::string_view json, const JsonPath& path)
{
    // The reader wants a terminated text.
    const std::string text(json);
    rapidjson::StringStream stream(text.c_str());
    PathFinder finder(path, stream);
    rapidjson::Reader reader;
    // The parse result is not looked at: a syntax error before the target just leaves hit false.
    reader.Parse<rapidjson::kParseStopWhenDoneFlag>(stream, finder);
    if (!finder.hit) {
        if (path.empty())
            return 1;
        // Each retry drops the last step and parses again from the start. Index 5 of a two-element
        // array thus gives the array's line, and the empty path ends the recursion.
        JsonPath parent(path.begin(), path.end() - 1);
        return lineOfPath(json, parent);
    }
    // Zero stays zero, as the unsigned subtraction would wrap.
    return lineOfOffset(json, finder.found > 0 ? finder.found - 1 : 0);
}

}  // namespace qvsim
