// The host geometry library: points, vectors, 4x4 matrices and the global tolerance.
#pragma once

#include <ostream>

#include "qvhx_export.h"

class QvGeMatrix3d;
class QvGeVector3d;

// Tolerances for comparing points (distance) and vectors (length / angle).
struct QvGeTol {
    double equalPoint = 1e-10;
    double equalVector = 1e-12;
};

struct QvGeContext {
    // The global tolerance every geometry call uses by default.
    static inline const QvGeTol gTol{};
};

class QVHX_API QvGeVector3d {
public:
    double x = 0.0, y = 0.0, z = 0.0;

    QvGeVector3d() = default;
    QvGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    static const QvGeVector3d kIdentity;
    static const QvGeVector3d kXAxis;
    static const QvGeVector3d kYAxis;
    static const QvGeVector3d kZAxis;

    double length() const;
    double lengthSqrd() const { return x * x + y * y + z * z; }
    bool isZeroLength(const QvGeTol& tol = QvGeContext::gTol) const;
    // Makes this a unit vector; a vector shorter than the tolerance stays as it is.
    QvGeVector3d& normalize(const QvGeTol& tol = QvGeContext::gTol);
    QvGeVector3d normal(const QvGeTol& tol = QvGeContext::gTol) const;
    double dotProduct(const QvGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    QvGeVector3d crossProduct(const QvGeVector3d& v) const;
    // A unit vector at right angles to this one.
    QvGeVector3d perpVector() const;
    bool isEqualTo(const QvGeVector3d& v, const QvGeTol& tol = QvGeContext::gTol) const;
    // Direction transform: the matrix without its translation.
    QvGeVector3d& transformBy(const QvGeMatrix3d& m);
    QvGeVector3d& rotateBy(double angle, const QvGeVector3d& axis);

    QvGeVector3d operator+(const QvGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    QvGeVector3d operator-(const QvGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    QvGeVector3d operator-() const { return {-x, -y, -z}; }
    QvGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    QvGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    QvGeVector3d& operator+=(const QvGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
    QvGeVector3d& operator-=(const QvGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    QvGeVector3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const QvGeVector3d& v) const { return isEqualTo(v); }
    bool operator!=(const QvGeVector3d& v) const { return !isEqualTo(v); }
};
inline QvGeVector3d operator*(double s, const QvGeVector3d& v) { return v * s; }

class QVHX_API QvGePoint3d {
public:
    double x = 0.0, y = 0.0, z = 0.0;

    QvGePoint3d() = default;
    QvGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    static const QvGePoint3d kOrigin;

    // Rotates about the axis through wrtPoint; a positive angle turns counterclockwise
    // seen from the axis' tip.
    QvGePoint3d& rotateBy(double angle, const QvGeVector3d& axis,
                          const QvGePoint3d& wrtPoint = QvGePoint3d::kOrigin);
    QvGePoint3d& transformBy(const QvGeMatrix3d& m);
    double distanceTo(const QvGePoint3d& p) const;
    bool isEqualTo(const QvGePoint3d& p, const QvGeTol& tol = QvGeContext::gTol) const;
    QvGeVector3d asVector() const { return {x, y, z}; }

    QvGeVector3d operator-(const QvGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    QvGePoint3d operator+(const QvGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    QvGePoint3d operator-(const QvGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    QvGePoint3d& operator+=(const QvGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
    QvGePoint3d& operator-=(const QvGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    bool operator==(const QvGePoint3d& p) const { return isEqualTo(p); }
    bool operator!=(const QvGePoint3d& p) const { return !isEqualTo(p); }
};

// A 4x4 matrix of doubles stored row by row: entry[r][c]. Points are column vectors,
// so a point p maps to M * (p, 1); row 3 is (0, 0, 0, 1) for every affine matrix.
class QVHX_API QvGeMatrix3d {
public:
    double entry[4][4];

    QvGeMatrix3d();  // identity
    static const QvGeMatrix3d kIdentity;

    QvGeMatrix3d& setToIdentity();
    QvGeMatrix3d& setToScaling(double scale, const QvGePoint3d& center = QvGePoint3d::kOrigin);
    QvGeMatrix3d& setToTranslation(const QvGeVector3d& v);
    QvGeMatrix3d& setToRotation(double angle, const QvGeVector3d& axis,
                                const QvGePoint3d& center = QvGePoint3d::kOrigin);
    QvGeMatrix3d& setToProduct(const QvGeMatrix3d& a, const QvGeMatrix3d& b);
    // The matrix that maps the world's origin and axes to origin and the three axes.
    QvGeMatrix3d& setCoordSystem(const QvGePoint3d& origin, const QvGeVector3d& xAxis,
                                 const QvGeVector3d& yAxis, const QvGeVector3d& zAxis);
    void getCoordSystem(QvGePoint3d& origin, QvGeVector3d& xAxis, QvGeVector3d& yAxis,
                        QvGeVector3d& zAxis) const;

    static QvGeMatrix3d scaling(double scale, const QvGePoint3d& center = QvGePoint3d::kOrigin);
    static QvGeMatrix3d translation(const QvGeVector3d& v);
    static QvGeMatrix3d rotation(double angle, const QvGeVector3d& axis,
                                 const QvGePoint3d& center = QvGePoint3d::kOrigin);

    QvGeMatrix3d operator*(const QvGeMatrix3d& m) const;
    QvGeMatrix3d& operator*=(const QvGeMatrix3d& m);
    double operator()(int row, int col) const { return entry[row][col]; }
    double& operator()(int row, int col) { return entry[row][col]; }

    double det() const;  // of the upper-left 3x3 part
    bool isSingular(const QvGeTol& tol = QvGeContext::gTol) const;
    // True when the upper-left 3x3 part is a rotation (or reflection) times one scale.
    bool isUniScaledOrtho(const QvGeTol& tol = QvGeContext::gTol) const;
    // The uniform scale of the upper-left part (the length of its first column).
    double scale() const;
    QvGeMatrix3d inverse() const;  // identity when singular
    QvGeVector3d translationPart() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
    bool isEqualTo(const QvGeMatrix3d& m, const QvGeTol& tol = QvGeContext::gTol) const;
    bool operator==(const QvGeMatrix3d& m) const { return isEqualTo(m); }
};

QVHX_API std::ostream& operator<<(std::ostream& os, const QvGePoint3d& p);
QVHX_API std::ostream& operator<<(std::ostream& os, const QvGeVector3d& v);
QVHX_API std::ostream& operator<<(std::ostream& os, const QvGeMatrix3d& m);
