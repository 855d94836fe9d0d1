// The picture entry points: scenes of the drawing now (and before), written as SVG.
#include "hostsim/render/render_svg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "hostsim/docs/documents.h"
#include "hostsim/files/atomic_write.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/progress/interrupt.h"
#include "hostsim/render/drawing_view.h"
#include "hostsim/render/scene_builder.h"
#include "hostsim/render/svg_writer.h"

namespace qvsim {
namespace {

bool endsWithSvg(const std::string& path)
{
    if (path.size() < 5)  // a name before the extension
        return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const char last = path[path.size() - 5];
    return ext == ".svg" && last != '/' && last != '\\';
}

}  // namespace

std::string renderDrawingSvgText(const Document& doc, const RenderOptions& options, std::size_t* commandsUsed)
{
    const Database& db = doc.database();
    SvgLook look;
    look.textBoxes = options.textBoxes;
    look.justificationPoints = options.justificationPoints;
    look.contentSize = std::isfinite(options.contentSize) ? std::clamp(options.contentSize, 100.0, 10000.0) : 1000.0;

    const Scene now = buildScene(DrawingView::current(db));
    if (commandsUsed)
        *commandsUsed = 0;
    if (!options.beforeAfter)
        return writeSvg({SvgPanel{&now, ""}}, look);

    const DrawingView earlier = DrawingView::beforeCommands(db, options.commandsBack);
    if (commandsUsed)
        *commandsUsed = earlier.commandsBack();
    const Scene before = buildScene(earlier);
    return writeSvg({SvgPanel{&before, "before"}, SvgPanel{&now, "after"}}, look);
}

bool renderDrawingSvg(const Document& doc, const std::string& path, const RenderOptions& options, std::string& error,
                      std::size_t* commandsUsed)
{
    if (!endsWithSvg(path)) {
        error = "a picture is written only to a file named *.svg: \"" + path + "\"";
        return false;
    }
    takeFontFailure();  // what earlier work left is not this picture's
    const std::string svg = renderDrawingSvgText(doc, options, commandsUsed);
    if (takeInterrupt()) {  // a picture cut short is not written: the old file stays
        error = kInterruptedReason;
        return false;
    }
    // A text drawn with a stand-in font would be a wrong picture.
    if (std::string fontFailure = takeFontFailure(); !fontFailure.empty()) {
        error = std::move(fontFailure);
        return false;
    }
    return writeFileAtomically(path, svg, error);
}

bool renderDrawingSvg(const Document& doc, const std::string& path, std::string& error)
{
    return renderDrawingSvg(doc, path, RenderOptions{}, error);
}

}  // namespace qvsim
