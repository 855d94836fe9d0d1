// How a file wrote an object: the order of its members and which numbers were
// integers, so that saving writes them back the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvsim {

// A member that is no field of the object (kept as raw JSON, in the order read).
inline constexpr std::uint8_t kExtraMember = 0xFF;

// Two bytes per member, in file order: its field id (or kExtraMember), then bit i set
// when number i of the value (0 for a single number, 0 to 2 for a point) was written
// as an integer. Interned: equal orders share one object, which lives for the process.
struct MemberOrder {
    std::string codes;
    std::size_t members() const { return codes.size() / 2; }
    std::uint8_t field(std::size_t i) const { return static_cast<std::uint8_t>(codes[2 * i]); }
    std::uint8_t integers(std::size_t i) const { return static_cast<std::uint8_t>(codes[2 * i + 1]); }
    // The integer flags of the field, or 0 when the file did not have it.
    std::uint8_t integersOf(std::uint8_t field) const;
};

const MemberOrder* internMemberOrder(std::string_view codes);

}  // namespace qvsim
