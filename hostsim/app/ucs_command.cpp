// The UCS host command.
#include "hostsim/app/ucs_command.h"

#include <cmath>
#include <cwctype>
#include <sstream>
#include <vector>

#include "hostsim/base/console.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/db/database.h"
#include "hostsim/geometry/coords.h"

namespace qvsim {

namespace {

// Changes a drawing's UCS from a typed command line, asking for an option when none was given. The
// line is split at blanks, its first word picks the branch, and the other words are parsed as
// numbers or as points, which are read in the current UCS and turned into world coordinates. Each
// branch builds a complete new UCS before storing it, so input that is refused leaves the database
// untouched.
std::vector<std::wstring> words(const std::wstring& s)
{
    std::wistringstream in(s);
    std::vector<std::wstring> out;
    for (std::wstring w; in >> w;)
        out.push_back(w);
    return out;
}

bool parseNumber(const std::wstring& s, double& v)
{
    if (s.empty())
        return false;
    wchar_t* end = nullptr;
    v = std::wcstod(s.c_str(), &end);
    // The whole word must be a number: "12abc" stops at "a" and is refused, and so is "1e999",
    // which reads as infinity. The value is written even when the answer is false, so callers must
    // test the result first.
    return end && *end == L'\0' && std::isfinite(v);
}

// "x,y" or "x,y,z" in the current UCS, answered in world coordinates.
bool parsePoint(const std::wstring& s, const Ucs& ucs, QvGePoint3d& world)
{
    std::vector<double> parts;
    std::wstring item;
    std::wistringstream in(s);
    while (std::getline(in, item, L',')) {
        double v = 0.0;
        if (!parseNumber(item, v))
            return false;
        parts.push_back(v);
    }
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    // A point with two coordinates lies in the current UCS's xy plane, not the world's.
    world = QvGePoint3d(parts[0], parts[1], parts.size() == 3 ? parts[2] : 0.0);
    world.transformBy(ucsToWorld(ucs));
    return true;
}

// The text promises an unchanged UCS, so this may be called only before setUcs.
void fail(const std::wstring& why) { refuseInput(L"\n" + why + L" The UCS is unchanged."); }

bool finite(const QvGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool finite(const QvGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A UCS whose origin or axes overflowed would leave the drawing unsavable.
void setIfFinite(Database& db, const Ucs& next)
{
    if (!finite(next.origin) || !finite(next.xAxis) || !finite(next.yAxis))
        return fail(L"That UCS lies beyond the numbers a drawing can hold.");
    db.setUcs(next);
}

}  // namespace

void runUcsCommand(Database& db, const std::wstring& argsIn)
{
    std::wstring args = argsIn;
    if (args.empty()) {
        const Input in = readInput(L"\nSpecify UCS option [World/Origin/Z/3point] <World>: ");
        // Input that is no line ends the command with the UCS as it was, while an empty line goes
        // on and means World.
        if (in.kind != Input::Line)
            return;
        args = in.text;
    }
    std::vector<std::wstring> w = words(args);
    std::wstring option = w.empty() ? L"W" : w[0];
    for (wchar_t& c : option)
        c = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
    const Ucs current = db.ucs();

    if (option == L"W" || option == L"WORLD") {
        db.setUcs(Ucs{});
        return;
    }
    if (option == L"O" || option == L"ORIGIN") {
        QvGePoint3d origin;
        if (w.size() != 2 || !parsePoint(w[1], current, origin))
            return fail(L"UCS Origin needs one point: UCS O x,y[,z].");
        Ucs next = current;
        // Only the origin moves and the axes stay. As the point was read in the current UCS, "UCS
        // O 10,0" given twice from the world system ends at 20,0.
        next.origin = origin;
        setIfFinite(db, next);
        return;
    }
    if (option == L"Z") {
        double degrees = 0.0;
        if (w.size() != 2 || !parseNumber(w[1], degrees))
            return fail(L"UCS Z needs an angle in degrees: UCS Z 30.");
        // Whole turns first: a huge angle in degrees would overflow in radians.
        const double a = std::fmod(degrees, 360.0) * std::acos(-1.0) / 180.0;
        Ucs next = current;
        const QvGeVector3d z = current.zAxis();
        // Both axes turn by the same angle about the same z, so they keep their angle to each
        // other and z stays put. An angle of 750 turns by 30 degrees, and -450 by -90.
        next.xAxis = current.xAxis;
        next.xAxis.rotateBy(a, z);
        next.yAxis = current.yAxis;
        next.yAxis.rotateBy(a, z);
        setIfFinite(db, next);
        return;
    }
    if (option == L"3" || option == L"3POINT") {
        QvGePoint3d p1, p2, p3;
        if (w.size() != 4 || !parsePoint(w[1], current, p1) || !parsePoint(w[2], current, p2) ||
            !parsePoint(w[3], current, p3))
            return fail(L"UCS 3point needs three points: UCS 3 x,y x,y x,y.");
        const QvGeVector3d x = (p2 - p1).normal();
        const QvGeVector3d z = x.crossProduct(p3 - p1);
        if (x.isZeroLength() || z.isZeroLength())
            return fail(L"The three points lie on one line.");
        // Crossing z with x squares y to x and keeps it on p3's side. With p1 0,0, p2 2,0 and p3
        // 1,3, x is (1,0,0), z is (0,0,3) and y is (0,1,0); p3 at 1,-3 gives y (0,-1,0).
        const QvGeVector3d y = z.normal().crossProduct(x).normal();
        setIfFinite(db, Ucs{p1, x, y});
        return;
    }
    fail(L"Unknown UCS option \"" + w[0] + L"\".");
}

}  // namespace qvsim
