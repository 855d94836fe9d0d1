// Comparing two pictures object by object, through a digest of each object's shapes.
#include "hostsim/web/scene_changes.h"

#include <bit>
#include <cstdint>
#include <unordered_map>

namespace qvsim {
namespace {

void mix(std::uint64_t& h, std::uint64_t v)
{
    // FNV-1a over 64-bit words: a digest, not a defence; equal pictures give equal digests.
    h ^= v;
    h *= 0x100000001b3ull;
}

void mix(std::uint64_t& h, double v) { mix(h, std::bit_cast<std::uint64_t>(v)); }

std::unordered_map<std::string, std::uint64_t> digests(const Scene& scene)
{
    std::unordered_map<std::string, std::uint64_t> out;
    for (const Shape& s : scene.shapes) {
        if (s.handle.empty())
            continue;
        auto [it, fresh] = out.try_emplace(s.handle, 0xcbf29ce484222325ull);
        std::uint64_t& h = it->second;
        mix(h, static_cast<std::uint64_t>(s.role));
        mix(h, s.at.x);
        mix(h, s.at.y);
        for (const PathCommand& c : s.path) {
            mix(h, static_cast<std::uint64_t>(c.kind));
            for (double v : {c.x1, c.y1, c.x2, c.y2, c.x, c.y})
                mix(h, v);
        }
        // A glyph is its outline (one per character of a font) where it is placed.
        for (const GlyphUse& g : s.glyphs) {
            mix(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(g.outline)));
            for (double v : {g.place.a, g.place.b, g.place.c, g.place.d, g.place.e, g.place.f})
                mix(h, v);
        }
    }
    return out;
}

}  // namespace

std::set<std::string> changedHandles(const Scene& before, const Scene& now)
{
    const auto earlier = digests(before);
    std::set<std::string> changed;
    for (const auto& [handle, digest] : digests(now)) {
        const auto it = earlier.find(handle);
        if (it == earlier.end() || it->second != digest)
            changed.insert(handle);
    }
    return changed;
}

}  // namespace qvsim
