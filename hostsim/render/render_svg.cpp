// SVG pictures of a drawing (not drawn yet: the renderer comes later).
#include "hostsim/render/render_svg.h"

namespace qvsim {

bool renderDrawingSvg(const Document&, const std::string&, std::string& error)
{
    error = "pictures are not available in this build yet";
    return false;
}

}  // namespace qvsim
