// The outline of an entity of a kind the host does not model, from the members of the
// file that give its geometry (see the README's drawing files: other kinds).
#pragma once

#include <vector>

#include "host/qvge.h"
#include "hostsim/files/reader_values.h"

namespace qvsim {

// World points along the entity: `vertices` (a polyline, `closed` or not), else
// `center` and `radius` (a circle; with `startAngle` and `endAngle` an arc, radians,
// counter-clockwise about `normal`), else `start` and `end` (a segment). Nothing when
// none of these is there or well formed: such an entity lies in no window. Answers
// whether the outline closes on itself.
bool opaqueOutline(const std::vector<JsonMember>& members, std::vector<QvGePoint3d>& out);

}  // namespace qvsim
