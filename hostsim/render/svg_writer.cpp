// The SVG text of a picture: panel layout, the world-to-picture map, one group per role
// with its presentation attributes, and each glyph's outline written once and placed
// where a text uses it.
#include "hostsim/render/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/text_codes.h"
#include "hostsim/progress/interrupt.h"
#include "hostsim/progress/progress.h"
#include "hostsim/render/svg_number.h"
#include "hostsim/render/text_paths.h"

namespace qvsim {
namespace {

// This and the sizes below are picture units and do not follow the drawing's scale. The margin
// also holds what marks add outside the extents: a cross at the very edge reaches 5 beyond its
// point.
constexpr double kMargin = 24.0;      // around a panel's content
constexpr double kLabelBand = 30.0;   // above the content of a labelled panel
constexpr double kLabelHeight = 14.0; // cap height of a label
constexpr double kCrossArm = 5.0;     // justification point cross
constexpr double kDotRadius = 2.5;    // alignment point dot

bool isPointRole(ShapeRole role) { return role == ShapeRole::JustPoint || role == ShapeRole::AlignmentPoint; }

// Decides for the extents, the step count and the writing alike, so a role switched off neither
// draws nor widens the picture. Lines, characters and text lines take the default and always show.
bool shown(ShapeRole role, const SvgLook& look)
{
    switch (role) {
    case ShapeRole::TextBox:
    case ShapeRole::Frame: return look.textBoxes;
    case ShapeRole::JustPoint:
    case ShapeRole::AlignmentPoint: return look.justificationPoints;
    default: return true;
    }
}

// Extents of the shapes the picture shows.
PlanBox shownExtents(const Scene& scene, const SvgLook& look)
{
    Scene part;
    for (const Shape& s : scene.shapes)
        if (shown(s.role, look))
            part.shapes.push_back(s);
    return part.extents();
}

const char* glyphFill(const std::string& kind)
{
    if (kind == "ATTRIB")
        return "#0b5d2a";
    if (kind == "ATTDEF")
        return "#6b2fa6";
    return "#111111";
}

// Appends to a string it does not own, which must outlive it. It can sit on the whole picture or
// on one element's scratch string, which is dropped when a point in it is not finite.
class Writer {
public:
    explicit Writer(std::string& out) : m_out(out) {}

    void number(double v) { appendSvgNumber(m_out, v); }
    // A factor of a glyph's placing matrix: seven significant digits, so that the small
    // scale from font units to pixels keeps its precision; false when not finite.
    bool factor(double v)
    {
        char buf[32];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
        // to_chars writes an infinity or NaN as text without an error, so finiteness needs its own
        // test. 0.0123456789 comes out as 0.01234568.
        if (!std::isfinite(v) || ec != std::errc())
            return false;
        m_out.append(buf, end);
        return true;
    }
    void text(std::string_view s) { m_out += s; }

    // Path data through `map`; false (and nothing written) when a point is not finite.
    bool pathData(const std::vector<PathCommand>& path, const PlanAffine& map)
    {
        // The text gathers in `d` and reaches the output only at the end, so a failure leaves the
        // output as it was. A move to (1, 2), a line to (3.5, 2) and a close give M1 2L3.5 2Z
        // under the identity map.
        std::string d;
        auto pt = [&](double x, double y) {
            const PlanPoint p = map.apply(x, y);
            // appendSvgNumber would turn a non-finite value into 0 and draw a stray point, so it
            // is caught first.
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return false;
            appendSvgNumber(d, p.x);
            d += ' ';
            appendSvgNumber(d, p.y);
            return true;
        };
        for (const PathCommand& c : path) {
            bool ok = true;
            switch (c.kind) {
            case PathCommand::Kind::MoveTo: d += 'M'; break;
            case PathCommand::Kind::LineTo: d += 'L'; break;
            case PathCommand::Kind::QuadTo:
                d += 'Q';
                ok = pt(c.x1, c.y1);
                d += ' ';
                break;
            case PathCommand::Kind::CubicTo:
                d += 'C';
                ok = pt(c.x1, c.y1);
                d += ' ';
                ok = ok && pt(c.x2, c.y2);
                d += ' ';
                break;
            // Close has no coordinates, so `continue` skips the end point that the other kinds
            // write below the switch.
            case PathCommand::Kind::Close: d += 'Z'; continue;
            }
            if (!ok || !pt(c.x, c.y))
                return false;
        }
        m_out += d;
        return true;
    }

private:
    std::string& m_out;
};

struct PanelPlace {
    double x = 0.0, y = 0.0;  // top-left corner of the panel
    double width = 0.0, height = 0.0;
};

// The constructor fixes one scale and one extents box from all panels; write() then places equal
// panels and fills them. As they share both, a world point sits at the same spot within each
// panel. The panels are held by reference and must outlive the object. Call write() once per
// object: the glyph ids it collects stay, and a second call would write no definitions.
class PictureLayout {
public:
    PictureLayout(const std::vector<SvgPanel>& panels, const SvgLook& look) : m_panels(panels), m_look(look)
    {
        for (const SvgPanel& p : panels)
            if (p.scene)
                m_extents.include(shownExtents(*p.scene, look));
        const double span = std::max(m_extents.width(), m_extents.height());
        const double size = std::isfinite(look.contentSize) && look.contentSize > 0.0 ? look.contentSize : 1000.0;
        // The longer side is scaled to `size`: extents of 500 by 200 with a content size of 1000
        // give a scale of 2 and content of 1000 by 400. A span of 0 would divide by zero and gets
        // scale 1.
        m_scale = span > 0.0 ? size / span : 1.0;
        m_contentW = m_extents.width() * m_scale;
        m_contentH = m_extents.height() * m_scale;
    }

    std::string write(std::vector<PlanAffine>* panelMaps)
    {
        m_maps = panelMaps;
        if (m_maps)
            m_maps->clear();
        std::string out;
        Writer w(out);
        const bool labelled = std::any_of(m_panels.begin(), m_panels.end(), [](const SvgPanel& p) { return !p.label.empty(); });
        // One label is enough to give every panel the band, so that all keep one size and their
        // contents line up.
        const double band = labelled ? kLabelBand : 0.0;
        const double panelW = m_contentW + 2.0 * kMargin, panelH = m_contentH + 2.0 * kMargin + band;
        // Wide or square content is stacked downwards, tall content goes side by side. Content of
        // 1000 by 400 with labels makes panels of 1048 by 478, so two of them fill 1048 by 956 and
        // the second starts at y 478.
        const bool stacked = m_contentW >= m_contentH;
        std::vector<PanelPlace> places;
        for (std::size_t i = 0; i < m_panels.size(); ++i)
            places.push_back({stacked ? 0.0 : static_cast<double>(i) * panelW,
                              stacked ? static_cast<double>(i) * panelH : 0.0, panelW, panelH});
        // An empty panel list still gives the picture the size of one panel.
        const std::size_t n = std::max<std::size_t>(m_panels.size(), 1);
        const double totalW = stacked ? panelW : panelW * static_cast<double>(n);
        const double totalH = stacked ? panelH * static_cast<double>(n) : panelH;

        w.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        w.text("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "version=\"1.1\" width=\"");
        w.number(totalW);
        w.text("\" height=\"");
        w.number(totalH);
        w.text("\" viewBox=\"0 0 ");
        w.number(totalW);
        w.text(" ");
        w.number(totalH);
        w.text("\">\n<rect x=\"0\" y=\"0\" width=\"");
        w.number(totalW);
        w.text("\" height=\"");
        w.number(totalH);
        w.text("\" fill=\"#ffffff\"/>\n");
        // Must come before the panels: it fills m_glyphIds, where glyphUses looks up each
        // character and leaves out those it does not find.
        writeGlyphDefinitions(w);
        // A large drawing's picture takes a while: its shapes count as the steps. Ctrl-C
        // stops the writing; the caller then writes no file.
        std::size_t shapes = 0;
        // Counts just the shown roles because writeRole advances m_written for those alone,
        // including shapes it then leaves out, so the steps add up to this total.
        for (const SvgPanel& p : m_panels)
            if (p.scene)
                shapes += static_cast<std::size_t>(std::count_if(p.scene->shapes.begin(), p.scene->shapes.end(),
                                                                 [this](const Shape& s) { return shown(s.role, m_look); }));
        progressBegin(L"Writing the picture", shapes);
        m_written = 0;
        // An interrupt ends the loop, yet the closing tag is still written. The caller's panelMaps
        // may then hold fewer maps than there are panels.
        for (std::size_t i = 0; i < m_panels.size() && !interruptRequested(); ++i)
            writePanel(w, m_panels[i], places[i], band, m_panels.size() > 1);
        progressEnd();
        w.text("</svg>\n");
        return out;
    }

private:
    // Every glyph outline the panels' texts use, once, in font units, in the order first
    // used: id "g<n>". An outline that cannot be written (not finite) gets no id.
    void writeGlyphDefinitions(Writer& w)
    {
        bool any = false;
        for (const SvgPanel& panel : m_panels) {
            if (!panel.scene)
                continue;
            for (const Shape& s : panel.scene->shapes)
                for (const GlyphUse& g : s.glyphs) {
                    // The key is the outline's address, so characters that point to one outline
                    // share one definition. Outlines marked kNoGlyph are found here too and not
                    // tried again.
                    if (m_glyphIds.count(g.outline))
                        continue;
                    std::string element;
                    Writer e(element);
                    // The id is the number of outlines met so far, failed ones included: if the
                    // second of three fails, the ids are g0 and g2.
                    const std::size_t id = m_glyphIds.size();
                    e.text("<path id=\"g" + std::to_string(id) + "\" d=\"");
                    if (!e.pathData(*g.outline, PlanAffine{})) {
                        m_glyphIds.emplace(g.outline, kNoGlyph);
                        continue;
                    }
                    e.text("\"/>\n");
                    m_glyphIds.emplace(g.outline, id);
                    if (!any)
                        w.text("<defs>\n");
                    any = true;
                    w.text(element);
                }
        }
        if (any)
            w.text("</defs>\n");
    }

    // A text's characters: each run placed once by its matrix in the picture, each of
    // its characters a use of its glyph moved along the run by its pen; false when none
    // can be written.
    bool glyphUses(Writer& e, const Shape& s, const PlanAffine& map)
    {
        bool any = false, inRun = false, runStarts = false;
        double runPen = 0.0;
        for (const GlyphUse& g : s.glyphs) {
            // A run starts a group even when its first character cannot be written.
            runStarts = runStarts || g.startsRun;
            const auto found = m_glyphIds.find(g.outline);
            if (found == m_glyphIds.end() || found->second == kNoGlyph)
                continue;
            // A group opens for the first character written and again once a new run has started.
            // It takes the matrix and pen of the character that opens it, so a run whose first
            // character is left out still stands in the right place.
            if (!inRun || runStarts) {
                const PlanAffine m = map.after(g.place);
                std::string group = "<g transform=\"matrix(";
                Writer u(group);
                bool finite = true;
                for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
                    finite = finite && u.factor(v);
                    group += ' ';
                }
                // runStarts is not cleared here, so the next character tries again to open the
                // run's group.
                if (!finite)
                    continue;
                group.back() = ')';
                if (inRun)
                    e.text("</g>\n");
                e.text(group);
                e.text("\">\n");
                inRun = true;
                runStarts = false;
                runPen = g.pen;
            }
            e.text("<use xlink:href=\"#g" + std::to_string(found->second) + "\"");
            // Pens are font units, which the group's matrix scales along with the outline. Pens 0,
            // 600 and 1150 give no x, 600 and 1150; if the first character is left out, the second
            // opens the group and the third gets 550.
            if (const double x = g.pen - runPen; x != 0.0) {
                e.text(" x=\"");
                e.number(x);
                e.text("\"");
            }
            e.text("/>\n");
            any = true;
        }
        if (inRun)
            e.text("</g>\n");
        return any;
    }

    void writePanel(Writer& w, const SvgPanel& panel, const PanelPlace& place, double band, bool framed)
    {
        const std::string id = panel.label.empty() ? std::string("drawing") : panel.label;
        w.text("<g id=\"" + id + "\">\n");
        if (framed) {
            w.text("<rect x=\"");
            // Half a unit inwards on each side keeps the 1-unit stroke wholly inside the panel.
            w.number(place.x + 0.5);
            w.text("\" y=\"");
            w.number(place.y + 0.5);
            w.text("\" width=\"");
            w.number(place.width - 1.0);
            w.text("\" height=\"");
            w.number(place.height - 1.0);
            w.text("\" fill=\"none\" stroke=\"#c8c8c8\" stroke-width=\"1\"/>\n");
        }
        if (!panel.label.empty())
            writeLabel(w, panel.label, place.x + kMargin, place.y + kMargin * 0.5 + kLabelHeight);
        // World to picture: x right from the extents' left, y down from their top.
        const PlanAffine map{m_scale, 0.0, 0.0, -m_scale,
                             place.x + kMargin - m_extents.minX * m_scale,
                             place.y + band + kMargin + m_extents.maxY * m_scale};
        // Added before the scene is tested, so the maps stay in step with the panels even where
        // one has no scene.
        if (m_maps)
            m_maps->push_back(map);
        if (panel.scene) {
            // SVG paints in document order, so the order of these calls sets what covers what:
            // lines lie lowest, text above them, then the overlays, with the justification crosses
            // on top.
            writeRole(w, *panel.scene, map, ShapeRole::Line, id + "-lines",
                      "fill=\"none\" stroke=\"#555555\" stroke-width=\"1\" stroke-linecap=\"round\"");
            writeRole(w, *panel.scene, map, ShapeRole::Glyphs, id + "-text", "stroke=\"none\"");
            writeRole(w, *panel.scene, map, ShapeRole::TextLines, id + "-text-lines",
                      "fill=\"none\" stroke-width=\"1\"");
            writeRole(w, *panel.scene, map, ShapeRole::Frame, id + "-frames",
                      "fill=\"none\" stroke=\"#7fa7cf\" stroke-width=\"0.75\" stroke-dasharray=\"4 3\"");
            writeRole(w, *panel.scene, map, ShapeRole::TextBox, id + "-boxes",
                      "fill=\"none\" stroke=\"#1f6fb4\" stroke-width=\"0.75\"");
            writeRole(w, *panel.scene, map, ShapeRole::AlignmentPoint, id + "-alignment-points",
                      "fill=\"#d62728\" stroke=\"none\"");
            writeRole(w, *panel.scene, map, ShapeRole::JustPoint, id + "-justification-points",
                      "fill=\"none\" stroke=\"#d62728\" stroke-width=\"1.25\"");
        }
        w.text("</g>\n");
    }

    void writeRole(Writer& w, const Scene& scene, const PlanAffine& map, ShapeRole role, const std::string& id,
                   const char* presentation)
    {
        if (!shown(role, m_look))
            return;
        bool any = false;
        for (const Shape& s : scene.shapes) {
            if (s.role != role)
                continue;
            progressAt(++m_written);
            if ((m_written & 0xFF) == 0 && interruptRequested())
                break;
            if (!isPointRole(role) && s.path.empty() && s.glyphs.empty())
                continue;
            // Each element is built apart and joined to the output only when whole, so that a
            // `continue` on a bad point leaves no half-written tag.
            std::string element;
            Writer e(element);
            if (isPointRole(role)) {
                const PlanPoint p = map.apply(s.at);
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    continue;
                e.text("<path");
                attributes(e, s);
                e.text(" d=\"");
                if (role == ShapeRole::JustPoint) {
                    std::vector<PathCommand> cross;
                    // p is already in picture units, so the arms keep their length at any scale
                    // and the path goes through the identity map.
                    moveTo(cross, {p.x - kCrossArm, p.y});
                    lineTo(cross, {p.x + kCrossArm, p.y});
                    moveTo(cross, {p.x, p.y - kCrossArm});
                    lineTo(cross, {p.x, p.y + kCrossArm});
                    e.pathData(cross, PlanAffine{});
                } else {
                    dotData(e, p);
                }
                e.text("\"/>\n");
            } else if (role == ShapeRole::Glyphs) {
                e.text("<g");
                attributes(e, s);
                e.text(" fill=\"");
                e.text(glyphFill(s.kind));
                e.text("\">\n");
                if (!glyphUses(e, s, map))
                    continue;
                e.text("</g>\n");
            } else {
                e.text("<path");
                attributes(e, s);
                if (role == ShapeRole::TextLines) {
                    // A text's lines take the colour of its characters.
                    e.text(" stroke=\"");
                    e.text(glyphFill(s.kind));
                    e.text("\"");
                }
                e.text(" d=\"");
                if (!e.pathData(s.path, map))
                    continue;
                e.text("\"/>\n");
            }
            // The role's group opens with its first finished element, so a role with nothing to
            // show leaves no empty group.
            if (!any) {
                w.text("<g id=\"" + id + "\" " + presentation + ">\n");
                any = true;
            }
            w.text(element);
        }
        if (any)
            w.text("</g>\n");
    }

    static void attributes(Writer& e, const Shape& s)
    {
        // Handles are hex and kinds are fixed names: nothing here needs escaping.
        if (!s.handle.empty())
            e.text(" data-handle=\"" + s.handle + "\"");
        if (!s.kind.empty())
            e.text(" data-kind=\"" + s.kind + "\"");
    }

    // A circle as two arcs, so that every mark is a path.
    static void dotData(Writer& e, PlanPoint p)
    {
        // Runs from the left edge to the right edge and back, as a single arc that ends where it
        // starts would not be drawn. A dot at (10, 10) gives M7.5 10a2.5 2.5 0 1 0 5 0a2.5 2.5 0 1
        // 0 -5 0Z.
        e.text("M");
        e.number(p.x - kDotRadius);
        e.text(" ");
        e.number(p.y);
        e.text("a");
        e.number(kDotRadius);
        e.text(" ");
        e.number(kDotRadius);
        e.text(" 0 1 0 ");
        e.number(2.0 * kDotRadius);
        e.text(" 0a");
        e.number(kDotRadius);
        e.text(" ");
        e.number(kDotRadius);
        e.text(" 0 1 0 ");
        e.number(-2.0 * kDotRadius);
        e.text(" 0Z");
    }

    static void writeLabel(Writer& w, const std::string& label, double x, double baseline)
    {
        // The label is drawn as glyph outlines and not as SVG text, so a viewer does not need the
        // font.
        const Font& font = findFont(FontSpec{"DejaVuSans.ttf", ""});
        std::u32string chars(label.begin(), label.end());
        std::vector<PathCommand> path;
        // The label's frame has y up; the picture's y runs down.
        appendLineGlyphs(font, chars, TextLineStyle{kLabelHeight, 1.0, 0.0, false, false},
                         PlanAffine{1.0, 0.0, 0.0, -1.0, x, baseline}, path);
        w.text("<path class=\"label\" fill=\"#333333\" d=\"");
        w.pathData(path, PlanAffine{});
        w.text("\"/>\n");
    }

    const std::vector<SvgPanel>& m_panels;
    SvgLook m_look;
    PlanBox m_extents;
    double m_scale = 1.0;
    double m_contentW = 0.0, m_contentH = 0.0;
    std::vector<PlanAffine>* m_maps = nullptr;
    std::size_t m_written = 0;  // shapes written so far, for the progress line
    // Marks an outline that could not be written. Real ids count the map's entries and stay below
    // it.
    static constexpr std::size_t kNoGlyph = static_cast<std::size_t>(-1);
    std::unordered_map<const std::vector<PathCommand>*, std::size_t> m_glyphIds;
};

}  // namespace

std::string writeSvg(const std::vector<SvgPanel>& panels, const SvgLook& look, std::vector<PlanAffine>* panelMaps)
{
    return PictureLayout(panels, look).write(panelMaps);
}

}  // namespace qvsim
