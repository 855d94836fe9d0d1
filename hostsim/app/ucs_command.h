// The host command UCS: the current drawing's user coordinate system.
//
//   UCS W | World            back to the world system
//   UCS O x,y[,z]            move the origin (a point in the current UCS)
//   UCS Z angle              turn about the current z axis (degrees, counterclockwise)
//   UCS 3 p1 p2 p3           origin p1, x axis towards p2, xy plane through p3
// Without an option the user is asked for one; empty input keeps World.
#pragma once

#include <string>

namespace qvsim {

class Database;

// Runs the command; prints a message for input it cannot use and changes nothing then.
void runUcsCommand(Database& db, const std::wstring& args);

}  // namespace qvsim
