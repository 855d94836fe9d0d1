// A copy of the world-to-entity matrix of the normal met last, and points put through it.
#pragma once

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
    bool made = false;
    double fromWorld[4][4] = {};  // the entries alone, so that it needs no guard
};

namespace detail {
inline constinit KeptOwnSystem g_keptOwnSystem{};

[[gnu::noinline]] inline const KeptOwnSystem& makeKeptOwnSystem(const QvGeVector3d& normal)
{
    KeptOwnSystem& k = g_keptOwnSystem;
    static_assert(sizeof k.fromWorld == sizeof(QvGeMatrix3d::entry), "the entries are the matrix");
    std::memcpy(k.fromWorld, heldWorldToEntity(normal).entry, sizeof k.fromWorld);
    std::memcpy(k.normal, &normal, sizeof k.normal);
    k.made = true;
    return k;
}
}  // namespace detail

inline const KeptOwnSystem& keptWorldToEntity(const QvGeVector3d& normal)
{
    static_assert(sizeof(QvGeVector3d) == sizeof(KeptOwnSystem::normal), "a normal is three words");
    const KeptOwnSystem& k = detail::g_keptOwnSystem;
    std::uint64_t w[3];
    std::memcpy(w, &normal, sizeof w);
    if (k.made && ((w[0] ^ k.normal[0]) | (w[1] ^ k.normal[1]) | (w[2] ^ k.normal[2])) == 0) [[likely]]
        return k;
    return detail::makeKeptOwnSystem(normal);
}

// What QvGePoint3d::transformBy answers: the same products summed in the same order,
// with no call.
inline QvGePoint3d inKeptSystem(const KeptOwnSystem& k, const QvGePoint3d& p)
{
    const auto& e = k.fromWorld;
    return QvGePoint3d(e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3],
                       e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3],
                       e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3]);
}

}  // namespace qvsim
