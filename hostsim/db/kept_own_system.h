// A copy of the world-to-entity matrix of the normal met last, and points put through it.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/qvge.h"
#include "hostsim/geometry/coords.h"

namespace qvsim {

// What the arbitrary-axis rule answers for the normal met last, found by the normal's
// bits: a text's list asks for it twice a command, most often for the same normal, and
// a copy of its own stays valid whatever normal another caller asks for in between.
// The host runs on one thread.
struct KeptOwnSystem {
    std::uint64_t normal[3] = {};
    // All ones until made, then zero: or-ed into the normal's comparison, so that the
    // first one fails it with no test of its own.
    std::uint64_t unmade = ~std::uint64_t{0};
    // The rotation part the identity's and the move -0, to the bit: the world's own
    // normal, which most texts have.
    bool unit = false;
    double fromWorld[4][4] = {};  // the entries alone, so that it needs no guard
};

// The rotation part the identity's (every other entry +0) and the move -0, to the bit.
inline bool isUnitMatrix(const double (&e)[4][4])
{
    double d[3][4];
    std::memcpy(d, e, sizeof d);
    for (int row = 0; row < 3; ++row) {
        d[row][row] -= 1.0;  // +0 for 1 alone
        d[row][3] = d[row][3] == 0.0 && std::signbit(d[row][3]) ? 0.0 : 1.0;
    }
    const double zeros[3][4] = {};
    return std::memcmp(d, zeros, sizeof zeros) == 0;
}

namespace detail {
inline constinit KeptOwnSystem g_keptOwnSystem{};

[[gnu::noinline]] inline const KeptOwnSystem& makeKeptOwnSystem(const QvGeVector3d& normal)
{
    KeptOwnSystem& k = g_keptOwnSystem;
    static_assert(sizeof k.fromWorld == sizeof(QvGeMatrix3d::entry), "the entries are the matrix");
    std::memcpy(k.fromWorld, heldWorldToEntity(normal).entry, sizeof k.fromWorld);
    std::memcpy(k.normal, &normal, sizeof k.normal);
    k.unit = isUnitMatrix(k.fromWorld);
    k.unmade = 0;
    return k;
}
}  // namespace detail

inline const KeptOwnSystem& keptWorldToEntity(const QvGeVector3d& normal)
{
    static_assert(sizeof(QvGeVector3d) == sizeof(KeptOwnSystem::normal), "a normal is three words");
    const KeptOwnSystem& k = detail::g_keptOwnSystem;
    // Each word read from the normal itself, with no copy of it made first.
    const auto x = std::bit_cast<std::uint64_t>(normal.x), y = std::bit_cast<std::uint64_t>(normal.y),
               z = std::bit_cast<std::uint64_t>(normal.z);
    if (((x ^ k.normal[0]) | (y ^ k.normal[1]) | (z ^ k.normal[2]) | k.unmade) == 0) [[likely]]
        return k;
    return detail::makeKeptOwnSystem(normal);
}

// What QvGePoint3d::transformBy answers: the same products summed in the same order,
// with no call. Through a unit matrix each sum is ((1*a + 0*b) + 0*c) + -0, where 1*a is
// a to the bit and adding -0 changes nothing, so only the products of zero are made
// (each coordinate's once, for all three sums) and added in their places.
inline QvGePoint3d inKeptSystem(const KeptOwnSystem& k, const QvGePoint3d& p)
{
    if (k.unit) [[likely]] {
        const double zx = 0.0 * p.x, zy = 0.0 * p.y, zz = 0.0 * p.z;
        return QvGePoint3d((p.x + zy) + zz, (zx + p.y) + zz, (zx + zy) + p.z);
    }
    const auto& e = k.fromWorld;
    return QvGePoint3d(e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3],
                       e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3],
                       e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3]);
}

}  // namespace qvsim
