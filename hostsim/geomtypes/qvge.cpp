// The host geometry library: vector and matrix algebra behind host/qvge.h.
#include "host/qvge.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A point's three sums of products, paired into vector lanes, take more instructions
// than one after another: the pairing shuffles the point's coordinates and the matrix's
// rows into place. The sums, and every result bit, are the same either way.
#if defined(__GNUC__) && !defined(__clang__)
#define QVGE_SUMS_IN_TURN __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define QVGE_SUMS_IN_TURN
#endif

const QvGeVector3d QvGeVector3d::kIdentity{0.0, 0.0, 0.0};
const QvGeVector3d QvGeVector3d::kXAxis{1.0, 0.0, 0.0};
const QvGeVector3d QvGeVector3d::kYAxis{0.0, 1.0, 0.0};
const QvGeVector3d QvGeVector3d::kZAxis{0.0, 0.0, 1.0};
const QvGePoint3d QvGePoint3d::kOrigin{0.0, 0.0, 0.0};
const QvGeMatrix3d QvGeMatrix3d::kIdentity{};

// ---- vectors ------------------------------------------------------------------

namespace {

// The root of a sum of squares, which is never below zero (nor -0): std::sqrt's branch
// for a negative argument, which sets errno, is never taken, so the machine's root alone
// gives its answer, NaN included, with no frame kept for that call.
[[gnu::always_inline]] inline double rootOfSquares(double sum)
{
#if defined(__SSE2__)
    const __m128d v = _mm_set_sd(sum);
    return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
#else
    return std::sqrt(sum);
#endif
}

}  // namespace

double QvGeVector3d::length() const { return rootOfSquares(lengthSqrd()); }

bool QvGeVector3d::isZeroLength(const QvGeTol& tol) const { return length() <= tol.equalVector; }

QvGeVector3d& QvGeVector3d::normalize(const QvGeTol& tol)
{
    const double len = length();
    if (len > tol.equalVector) {
        x /= len;
        y /= len;
        z /= len;
    }
    return *this;
}

QvGeVector3d QvGeVector3d::normal(const QvGeTol& tol) const
{
    QvGeVector3d v = *this;
    return v.normalize(tol);
}

QvGeVector3d QvGeVector3d::crossProduct(const QvGeVector3d& v) const
{
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
}

QvGeVector3d QvGeVector3d::perpVector() const
{
    // Cross with the axis least aligned with this vector.
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    const QvGeVector3d axis = (ax <= ay && ax <= az) ? kXAxis : (ay <= az ? kYAxis : kZAxis);
    return crossProduct(axis).normalize();
}

bool QvGeVector3d::isEqualTo(const QvGeVector3d& v, const QvGeTol& tol) const
{
    return (*this - v).length() <= tol.equalVector;
}

QvGeVector3d& QvGeVector3d::transformBy(const QvGeMatrix3d& m)
{
    const double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z;
    const double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z;
    const double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z;
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

namespace {

// A rotation is asked for again and again with the same angle (a text's four corners
// turned by its rotation): the last matrix is kept with the exact values it was made
// from, compared by their bits, so what is answered is what would be worked out again.
// It lives at namespace scope, so that no guard is tested on the way in. The host runs
// on one thread.
struct KeptRotation {
    std::uint64_t key[7] = {};
    bool valid = false;
    QvGeMatrix3d m;
};
KeptRotation g_lastRotation;

// A new rotation to keep: out of line, so that asking for the kept one saves no
// registers and makes no frame.
[[gnu::noinline]] void keepRotation(double angle, const QvGeVector3d& axis, const QvGePoint3d& center)
{
    KeptRotation& last = g_lastRotation;
    last.m.setToRotation(angle, axis, center);
    const double values[7] = {angle, axis.x, axis.y, axis.z, center.x, center.y, center.z};
    std::memcpy(last.key, values, sizeof last.key);
    last.valid = true;
}

[[gnu::always_inline]] inline const QvGeMatrix3d& rotationMatrix(double angle, const QvGeVector3d& axis, const QvGePoint3d& center)
{
    const double values[7] = {angle, axis.x, axis.y, axis.z, center.x, center.y, center.z};
    std::uint64_t key[7];
    std::memcpy(key, values, sizeof key);
    KeptRotation& last = g_lastRotation;
    std::uint64_t differ = 0;
    for (int i = 0; i < 7; ++i)
        differ |= key[i] ^ last.key[i];
    if (!last.valid || differ != 0) [[unlikely]]
        keepRotation(angle, axis, center);
    return last.m;
}

// A text's corners are turned about the Z axis itself through the origin itself: that
// rotation is kept on its own, by the angle's bits alone. Both objects are constant once
// this file's constants are set, so their addresses stand for their values, and what is
// kept is the matrix the general path makes from them. Before then (another file's
// static initialisation) the axis still reads zero: a matrix made from it is not kept.
// The entries are kept as the sums take them: the first two rows column by column, each
// column's pair in one vector lane, so that the x and y sums are made side by side with
// no shuffle of the matrix; the third row on its own. It starts as the turn by +0, which
// is the identity to the bit, so that no flag says whether one is kept, and it is the
// entries alone, so that no constructor runs for it.
struct KeptZRotation {
    std::uint64_t angle;
    alignas(16) double rows01[4][2];  // [column][row]
    double row2[4];
};
constinit KeptZRotation g_lastZRotation{0, {{1.0, 0.0}, {0.0, 1.0}, {0.0, 0.0}, {0.0, 0.0}}, {0.0, 0.0, 1.0, 0.0}};

void keepZRotation(double angle, const QvGeMatrix3d& m)
{
    KeptZRotation& last = g_lastZRotation;
    for (int c = 0; c < 4; ++c) {
        last.rows01[c][0] = m.entry[0][c];
        last.rows01[c][1] = m.entry[1][c];
        last.row2[c] = m.entry[2][c];
    }
    std::memcpy(&last.angle, &angle, sizeof last.angle);
}

// What QvGePoint3d::transformBy answers through the kept turn: each sum the same products
// added in the order of their terms, the x and y sums in two lanes of the same steps.
[[gnu::always_inline]] inline void turnByKept(QvGePoint3d& p)
{
    const KeptZRotation& k = g_lastZRotation;
#if defined(__SSE2__)
    static_assert(sizeof(QvGePoint3d) == 3 * sizeof(double), "a point is its three coordinates in order");
    const __m128d x = _mm_load1_pd(&p.x), y = _mm_load1_pd(&p.y), z = _mm_load1_pd(&p.z);
    // The third row's first two products side by side, then added in their order.
    const __m128d xy = _mm_mul_pd(_mm_loadu_pd(&k.row2[0]), _mm_loadu_pd(&p.x));
    const __m128d z2 = _mm_add_sd(_mm_add_sd(xy, _mm_unpackhi_pd(xy, xy)), _mm_mul_sd(_mm_load_sd(&k.row2[2]), z));
    __m128d s = _mm_add_pd(_mm_mul_pd(_mm_load_pd(k.rows01[0]), x), _mm_mul_pd(_mm_load_pd(k.rows01[1]), y));
    s = _mm_add_pd(s, _mm_mul_pd(_mm_load_pd(k.rows01[2]), z));
    s = _mm_add_pd(s, _mm_load_pd(k.rows01[3]));
    _mm_storeu_pd(&p.x, s);
    _mm_store_sd(&p.z, _mm_add_sd(z2, _mm_load_sd(&k.row2[3])));
#else
    const double x = p.x, y = p.y, z = p.z;
    p.x = k.rows01[0][0] * x + k.rows01[1][0] * y + k.rows01[2][0] * z + k.rows01[3][0];
    p.y = k.rows01[0][1] * x + k.rows01[1][1] * y + k.rows01[2][1] * z + k.rows01[3][1];
    p.z = k.row2[0] * x + k.row2[1] * y + k.row2[2] * z + k.row2[3];
#endif
}

}  // namespace

QvGeVector3d& QvGeVector3d::rotateBy(double angle, const QvGeVector3d& axis)
{
    return transformBy(rotationMatrix(angle, axis, QvGePoint3d::kOrigin));
}

// ---- points -------------------------------------------------------------------

namespace {

// Every turn but one about the Z axis by the angle kept: out of line, so that the text
// corners' turn makes no frame, neither for the key the general one builds nor for a call.
[[gnu::noinline]] QvGePoint3d& rotateAboutAnyAxis(QvGePoint3d& p, double angle, const QvGeVector3d& axis,
                                                  const QvGePoint3d& wrtPoint)
{
    return p.transformBy(rotationMatrix(angle, axis, wrtPoint));
}

[[gnu::noinline]] QvGePoint3d& rotateAboutZByNewAngle(QvGePoint3d& p, double angle)
{
    QvGeMatrix3d m;
    m.setToRotation(angle, QvGeVector3d::kZAxis, QvGePoint3d::kOrigin);
    if (QvGeVector3d::kZAxis.z == 1.0)
        keepZRotation(angle, m);
    return p.transformBy(m);
}

}  // namespace

QvGePoint3d& QvGePoint3d::rotateBy(double angle, const QvGeVector3d& axis, const QvGePoint3d& wrtPoint)
{
    if (&axis != &QvGeVector3d::kZAxis || &wrtPoint != &QvGePoint3d::kOrigin) [[unlikely]]
        return rotateAboutAnyAxis(*this, angle, axis, wrtPoint);
    std::uint64_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    if (bits != g_lastZRotation.angle) [[unlikely]]
        return rotateAboutZByNewAngle(*this, angle);
    turnByKept(*this);
    return *this;
}

QVGE_SUMS_IN_TURN QvGePoint3d& QvGePoint3d::transformBy(const QvGeMatrix3d& m)
{
    const double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z + m.entry[0][3];
    const double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z + m.entry[1][3];
    const double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z + m.entry[2][3];
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

double QvGePoint3d::distanceTo(const QvGePoint3d& p) const { return (*this - p).length(); }

bool QvGePoint3d::isEqualTo(const QvGePoint3d& p, const QvGeTol& tol) const
{
    return distanceTo(p) <= tol.equalPoint;
}

// ---- matrices -----------------------------------------------------------------

QvGeMatrix3d::QvGeMatrix3d() { setToIdentity(); }

QvGeMatrix3d& QvGeMatrix3d::setToIdentity()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            entry[r][c] = r == c ? 1.0 : 0.0;
    return *this;
}

QvGeMatrix3d& QvGeMatrix3d::setToScaling(double scale, const QvGePoint3d& center)
{
    setToIdentity();
    for (int i = 0; i < 3; ++i)
        entry[i][i] = scale;
    // p' = center + scale * (p - center)
    entry[0][3] = center.x * (1.0 - scale);
    entry[1][3] = center.y * (1.0 - scale);
    entry[2][3] = center.z * (1.0 - scale);
    return *this;
}

QvGeMatrix3d& QvGeMatrix3d::setToTranslation(const QvGeVector3d& v)
{
    setToIdentity();
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
}

QvGeMatrix3d& QvGeMatrix3d::setToRotation(double angle, const QvGeVector3d& axis, const QvGePoint3d& center)
{
    setToIdentity();
    const QvGeVector3d u = axis.normal();
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    entry[0][0] = t * u.x * u.x + c;
    entry[0][1] = t * u.x * u.y - s * u.z;
    entry[0][2] = t * u.x * u.z + s * u.y;
    entry[1][0] = t * u.x * u.y + s * u.z;
    entry[1][1] = t * u.y * u.y + c;
    entry[1][2] = t * u.y * u.z - s * u.x;
    entry[2][0] = t * u.x * u.z - s * u.y;
    entry[2][1] = t * u.y * u.z + s * u.x;
    entry[2][2] = t * u.z * u.z + c;
    // p' = center + R (p - center)
    for (int r = 0; r < 3; ++r)
        entry[r][3] = (r == 0 ? center.x : r == 1 ? center.y : center.z) -
                      (entry[r][0] * center.x + entry[r][1] * center.y + entry[r][2] * center.z);
    return *this;
}

QvGeMatrix3d& QvGeMatrix3d::setToProduct(const QvGeMatrix3d& a, const QvGeMatrix3d& b)
{
    QvGeMatrix3d out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.entry[r][k] * b.entry[k][c];
            out.entry[r][c] = sum;
        }
    *this = out;
    return *this;
}

QvGeMatrix3d& QvGeMatrix3d::setCoordSystem(const QvGePoint3d& origin, const QvGeVector3d& xAxis,
                                           const QvGeVector3d& yAxis, const QvGeVector3d& zAxis)
{
    // Every input read before any entry is written: the entries are doubles like the
    // inputs, so a write between two reads would make the compiler copy each input aside
    // through memory first, in case the write changed it.
    const double ox = origin.x, oy = origin.y, oz = origin.z;
    const double xx = xAxis.x, xy = xAxis.y, xz = xAxis.z;
    const double yx = yAxis.x, yy = yAxis.y, yz = yAxis.z;
    const double zx = zAxis.x, zy = zAxis.y, zz = zAxis.z;
    const double rows[3][4] = {{xx, yx, zx, ox}, {xy, yy, zy, oy}, {xz, yz, zz, oz}};
    std::memcpy(entry, rows, sizeof rows);
    entry[3][0] = entry[3][1] = entry[3][2] = 0.0;
    entry[3][3] = 1.0;
    return *this;
}

void QvGeMatrix3d::getCoordSystem(QvGePoint3d& origin, QvGeVector3d& xAxis, QvGeVector3d& yAxis,
                                  QvGeVector3d& zAxis) const
{
    origin = {entry[0][3], entry[1][3], entry[2][3]};
    xAxis = {entry[0][0], entry[1][0], entry[2][0]};
    yAxis = {entry[0][1], entry[1][1], entry[2][1]};
    zAxis = {entry[0][2], entry[1][2], entry[2][2]};
}

QvGeMatrix3d QvGeMatrix3d::scaling(double scale, const QvGePoint3d& center)
{
    QvGeMatrix3d m;
    return m.setToScaling(scale, center);
}

QvGeMatrix3d QvGeMatrix3d::translation(const QvGeVector3d& v)
{
    QvGeMatrix3d m;
    return m.setToTranslation(v);
}

QvGeMatrix3d QvGeMatrix3d::rotation(double angle, const QvGeVector3d& axis, const QvGePoint3d& center)
{
    QvGeMatrix3d m;
    return m.setToRotation(angle, axis, center);
}

QvGeMatrix3d QvGeMatrix3d::operator*(const QvGeMatrix3d& m) const
{
    QvGeMatrix3d out;
    return out.setToProduct(*this, m);
}

QvGeMatrix3d& QvGeMatrix3d::operator*=(const QvGeMatrix3d& m) { return setToProduct(*this, m); }

double QvGeMatrix3d::det() const
{
    const auto& e = entry;
    return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
           e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
           e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

bool QvGeMatrix3d::isSingular(const QvGeTol& tol) const
{
    return std::fabs(det()) <= tol.equalVector || !std::isfinite(det());
}

double QvGeMatrix3d::scale() const
{
    return QvGeVector3d(entry[0][0], entry[1][0], entry[2][0]).length();
}

bool QvGeMatrix3d::isUniScaledOrtho(const QvGeTol& tol) const
{
    QvGeVector3d col[3];
    for (int c = 0; c < 3; ++c)
        col[c] = {entry[0][c], entry[1][c], entry[2][c]};
    const double s = col[0].length();
    if (!(s > tol.equalVector) || !std::isfinite(s))
        return false;
    // Relative tolerances: a drawing may be scaled by large factors.
    const double eps = 1e-9;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(col[c].length() - s) > eps * s)
            return false;
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (std::fabs(col[a].dotProduct(col[b])) > eps * s * s)
                return false;
    return true;
}

QvGeMatrix3d QvGeMatrix3d::inverse() const
{
    QvGeMatrix3d out;
    const double d = det();
    if (d == 0.0 || !std::isfinite(d))
        return out;
    const auto& e = entry;
    double inv[3][3];
    inv[0][0] = (e[1][1] * e[2][2] - e[1][2] * e[2][1]) / d;
    inv[0][1] = (e[0][2] * e[2][1] - e[0][1] * e[2][2]) / d;
    inv[0][2] = (e[0][1] * e[1][2] - e[0][2] * e[1][1]) / d;
    inv[1][0] = (e[1][2] * e[2][0] - e[1][0] * e[2][2]) / d;
    inv[1][1] = (e[0][0] * e[2][2] - e[0][2] * e[2][0]) / d;
    inv[1][2] = (e[0][2] * e[1][0] - e[0][0] * e[1][2]) / d;
    inv[2][0] = (e[1][0] * e[2][1] - e[1][1] * e[2][0]) / d;
    inv[2][1] = (e[0][1] * e[2][0] - e[0][0] * e[2][1]) / d;
    inv[2][2] = (e[0][0] * e[1][1] - e[0][1] * e[1][0]) / d;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out.entry[r][c] = inv[r][c];
        out.entry[r][3] = -(inv[r][0] * e[0][3] + inv[r][1] * e[1][3] + inv[r][2] * e[2][3]);
    }
    return out;
}

bool QvGeMatrix3d::isEqualTo(const QvGeMatrix3d& m, const QvGeTol& tol) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(entry[r][c] - m.entry[r][c]) > tol.equalPoint)
                return false;
    return true;
}

std::ostream& operator<<(std::ostream& os, const QvGePoint3d& p)
{
    return os << std::setprecision(17) << '(' << p.x << ", " << p.y << ", " << p.z << ')';
}

std::ostream& operator<<(std::ostream& os, const QvGeVector3d& v)
{
    return os << std::setprecision(17) << '<' << v.x << ", " << v.y << ", " << v.z << '>';
}

std::ostream& operator<<(std::ostream& os, const QvGeMatrix3d& m)
{
    os << std::setprecision(17) << '[';
    for (int r = 0; r < 4; ++r) {
        os << (r ? "; " : "");
        for (int c = 0; c < 4; ++c)
            os << (c ? ", " : "") << m.entry[r][c];
    }
    return os << ']';
}
