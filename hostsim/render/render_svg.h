// SVG pictures of a drawing: a plan view of model space with its texts drawn from the
// fonts the host measures with, optional overlays, and a before/after comparison.
//
// [X] TEXT, ATTRIB, MTEXT (laid-out lines), RTEXT (as the paragraph it explodes into)
//     as glyph outlines of the style's font (FreeType), so the picture does not depend
//     on the viewer's fonts; width factor, oblique, rotation, backward, upside down
// [X] LINE; block references with their block's entities (nested) and their attributes;
//     ATTDEFs of block definitions are not drawn, model-space ATTDEFs show their tag
// [X] normals: every entity projected onto the world XY plane (a plan view)
// [X] the view fits the extents of what is drawn, with a margin; y up in the drawing
// [X] overlays: each text's box as the host measures it, a paragraph's frame of its
//     defined width (dashed), the justification point (a cross) and the far end of
//     aligned and fit text (a dot)
// [X] before/after: the drawing before its last command(s) and now, on the same scale,
//     labelled "before" and "after", from the undo journals (no capture needed)
// [X] deterministic: fixed decimals, drawing order, no dates or file paths inside
// [ ] layers' colours and line types, text thickness, underline/overline (%%u %%o)
// [ ] paper space, viewports, hatches and every other entity kind
//
// Errors: false with the reason in `error`; an existing file is then left as it was
// (pictures are written atomically). Drawing reads records directly: it opens no
// object, counts nothing and changes nothing in the drawing.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace qvsim {

class Document;

struct RenderOptions {
    // Each text's measured box and each paragraph's frame.
    bool textBoxes = true;
    // Each text's justification point (and the far end of aligned and fit text).
    bool justificationPoints = true;
    // Two panels: the drawing before its last `commandsBack` commands, and as it is now.
    bool beforeAfter = false;
    std::size_t commandsBack = 1;  // kAllCommands: before the first recorded command
    // Pixels of the longer side of the drawing's extents; held within [100, 10000].
    double contentSize = 1000.0;

    static constexpr std::size_t kAllCommands = std::numeric_limits<std::size_t>::max();
};

// Writes the document's drawing as an SVG file with the default options. Only a file
// name ending in ".svg" is written, so that a slip cannot overwrite a drawing or a script.
bool renderDrawingSvg(const Document& doc, const std::string& path, std::string& error);
// `commandsUsed`: as for renderDrawingSvgText.
bool renderDrawingSvg(const Document& doc, const std::string& path, const RenderOptions& options,
                      std::string& error, std::size_t* commandsUsed = nullptr);

// The picture as text, for tests and for callers that write it themselves. `commandsUsed`
// (when given) receives how many commands the before panel went back: fewer than asked
// for when fewer were recorded, 0 when the drawing has no command to show.
std::string renderDrawingSvgText(const Document& doc, const RenderOptions& options,
                                 std::size_t* commandsUsed = nullptr);

// The host command: `RENDER file.svg [BOXES|NOBOXES] [BEFOREAFTER [n|ALL]]`, options in
// any order and case, the file name quoted when it holds blanks. BOXES (the default)
// shows the overlays, NOBOXES leaves them out; BEFOREAFTER compares with the drawing
// before its last command, or its last n commands, or all recorded ones. Answers false
// with a one-line reason in `message` for bad arguments or a failed write; on success
// `message` says what was written.
bool renderCommand(const Document& doc, const std::wstring& args, std::wstring& message);

}  // namespace qvsim
