// Checks setters and the file reader share: what values an entity property accepts.
#pragma once

#include <cmath>

#include "host/qvge.h"

namespace qvsim {

// Oblique angles are limited to ±85 degrees, as drawing hosts do.
constexpr double kMaxOblique = 85.0 * 3.14159265358979323846 / 180.0;

inline bool isFinitePoint(const QvGePoint3d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
inline bool isFiniteVector(const QvGeVector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool isUsableDirection(const QvGeVector3d& v) { return isFiniteVector(v) && !v.isZeroLength(); }
inline bool isPositive(double v) { return std::isfinite(v) && v > 0.0; }
inline bool isObliqueAngle(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxOblique; }
inline bool isLineSpacing(double v) { return std::isfinite(v) && v >= 0.25 && v <= 4.0; }

}  // namespace qvsim
