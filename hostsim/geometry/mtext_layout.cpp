// Paragraph layout: measuring pieces, greedy word wrap, line placement and size.
#include "hostsim/geometry/mtext_layout.h"

#include <algorithm>
#include <cmath>

#include "hostsim/geometry/mtext_codes.h"
#include "hostsim/geometry/text_codes.h"
#include "hostsim/geometry/text_measure.h"

namespace qvsim {
namespace {

constexpr double kStackScale = 0.45;
constexpr double kStackRaise = 0.55;
constexpr double kPitchPerHeight = 5.0 / 3.0;

std::wstring wide(std::u32string_view s)
{
    std::wstring out;
    for (char32_t c : s)
        appendWide(out, c);
    return out;
}

// Measured pieces laid end to end: the ink and blanks they cover relative to their
// start, how far the pen moved, and the runs to draw.
struct Segment {
    Extent xs, ys;
    double advance = 0.0;
    std::vector<MTextRun> runs;
    std::wstring text;

    void addBox(const TextLineBox& box, double x, double dy)
    {
        if (box.xMin == 0.0 && box.xMax == 0.0 && box.yMin == 0.0 && box.yMax == 0.0)
            return;  // nothing drawn
        xs.include(x + box.xMin);
        xs.include(x + box.xMax);
        ys.include(dy + box.yMin);
        ys.include(dy + box.yMax);
    }

    void append(const Segment& s)
    {
        if (!s.xs.empty) {
            xs.include(advance + s.xs.min);
            xs.include(advance + s.xs.max);
            ys.include(s.ys.min);
            ys.include(s.ys.max);
        }
        if (s.runs.empty() && s.text.empty()) {  // measured for its size alone
            advance += s.advance;
            return;
        }
        for (MTextRun run : s.runs) {
            run.x += advance;
            // Runs of the same size and level continue each other.
            if (!runs.empty() && runs.back().heightScale == run.heightScale &&
                runs.back().baselineDy == run.baselineDy && run.baselineDy == 0.0) {
                runs.back().text += run.text;
            } else {
                runs.push_back(std::move(run));
            }
        }
        text += s.text;
        advance += s.advance;
    }

    double leftEdge() const { return xs.empty ? 0.0 : std::min(0.0, xs.min); }
    double rightEdge() const { return xs.empty ? 0.0 : std::max(0.0, xs.max); }
};

class Layout {
public:
    // Without `keepLines` only the size is worked out: no line, run or text is kept.
    Layout(const Font& font, double height, double definedWidth, double lineSpacing,
           double widthFactor, double oblique, bool keepLines)
        : m_font(font), m_height(height), m_definedWidth(definedWidth),
          m_pitch(kPitchPerHeight * height * lineSpacing), m_style{height, widthFactor, oblique, false, false},
          m_keepLines(keepLines)
    {
        m_small = m_style;
        m_small.height = height * kStackScale;
    }

    MTextLayout run(std::wstring_view contents)
    {
        std::vector<MTextParagraph> paragraphs = parseMTextContents(contents);
        if (paragraphs.size() == 1 && paragraphs.front().empty())
            return {};
        for (const MTextParagraph& p : paragraphs)
            layParagraph(p);
        finish();
        return std::move(m_out);
    }

private:
    Segment measure(const MTextPiece& piece) const
    {
        Segment s;
        if (piece.kind != MTextPiece::Kind::Stack) {
            const TextLineBox box = measureCodePoints(m_font, piece.text, m_style);
            s.addBox(box, 0.0, 0.0);
            s.advance = box.advance;
            if (m_keepLines) {
                s.text = wide(piece.text);
                s.runs.push_back(MTextRun{s.text, 0.0, 0.0, 1.0});
            }
            return s;
        }
        const TextLineBox top = measureCodePoints(m_font, piece.top, m_small);
        const TextLineBox bottom = measureCodePoints(m_font, piece.bottom, m_small);
        s.advance = std::max(top.advance, bottom.advance);
        const double topX = (s.advance - top.advance) / 2.0, bottomX = (s.advance - bottom.advance) / 2.0;
        const double raise = kStackRaise * m_height;
        s.addBox(top, topX, raise);
        s.addBox(bottom, bottomX, 0.0);
        if (!m_keepLines)
            return s;
        s.runs.push_back(MTextRun{wide(piece.top), topX, raise, kStackScale});
        s.runs.push_back(MTextRun{wide(piece.bottom), bottomX, 0.0, kStackScale});
        s.text = wide(piece.top) + L"/" + wide(piece.bottom);
        return s;
    }

    // Whether the line with the spaces and the word after it stays within the width;
    // worked out from the extents alone, so that a long paragraph is not copied per word.
    bool fits(const Segment& line, const Segment& spaces, const Segment& word) const
    {
        Extent xs = line.xs;
        auto add = [&xs](const Extent& e, double at) {
            if (!e.empty) {
                xs.include(at + e.min);
                xs.include(at + e.max);
            }
        };
        add(spaces.xs, line.advance);
        add(word.xs, line.advance + spaces.advance);
        const double left = xs.empty ? 0.0 : std::min(0.0, xs.min);
        const double right = xs.empty ? 0.0 : std::max(0.0, xs.max);
        return right - left <= m_definedWidth * (1.0 + 1e-12);
    }

    void layParagraph(const MTextParagraph& paragraph)
    {
        const bool wrap = m_definedWidth > 0.0;
        Segment line, spaces, word;
        bool lineHasWord = false, inWord = false;
        auto placeWord = [&] {
            if (!inWord)
                return;
            if (wrap && lineHasWord && !fits(line, spaces, word)) {
                emit(line);
                line = Segment{};
            } else {
                line.append(spaces);
            }
            line.append(word);
            lineHasWord = true;
            spaces = word = Segment{};
            inWord = false;
        };
        for (const MTextPiece& piece : paragraph) {
            if (piece.kind == MTextPiece::Kind::Space) {
                placeWord();
                spaces.append(measure(piece));
            } else {
                word.append(measure(piece));
                inWord = true;
            }
        }
        placeWord();
        // Blanks that end the paragraph count unless they would overrun the width.
        if (!wrap || !lineHasWord || fits(line, spaces, Segment{}))
            line.append(spaces);
        emit(line);
    }

    void emit(const Segment& s)
    {
        MTextLine line;
        line.leftEdge = s.leftEdge();
        line.width = s.rightEdge() - line.leftEdge;
        line.x = -line.leftEdge;
        line.baselineY = -m_height - static_cast<double>(m_lineCount) * m_pitch;
        if (!s.ys.empty)
            m_lowest = std::min(m_lowest, line.baselineY + s.ys.min);
        ++m_lineCount;
        m_widest = std::max(m_widest, line.width);
        m_lastBaseline = line.baselineY;
        if (!m_keepLines)
            return;
        line.text = s.text;
        line.runs = s.runs;
        m_out.lines.push_back(std::move(line));
    }

    void finish()
    {
        m_out.actualWidth = m_widest;
        if (m_lineCount > 0)
            m_out.actualHeight = -std::min(m_lowest, m_lastBaseline);
    }

    const Font& m_font;
    double m_height, m_definedWidth, m_pitch;
    TextLineStyle m_style, m_small;
    bool m_keepLines;
    double m_lowest = 0.0;
    std::size_t m_lineCount = 0;
    double m_widest = 0.0;
    double m_lastBaseline = 0.0;
    MTextLayout m_out;
};

// The arguments held within their ranges (see the header); false for no layout at all.
bool usableArguments(double textHeight, double& definedWidth, double& lineSpacingFactor, double& widthFactor,
                     double& oblique)
{
    if (!std::isfinite(textHeight) || textHeight <= 0.0)
        return false;
    if (!std::isfinite(definedWidth) || definedWidth < 0.0)
        definedWidth = 0.0;
    lineSpacingFactor = std::isfinite(lineSpacingFactor) ? std::clamp(lineSpacingFactor, 0.25, 4.0) : 1.0;
    if (!std::isfinite(widthFactor) || widthFactor <= 0.0)
        widthFactor = 1.0;
    if (!std::isfinite(oblique))
        oblique = 0.0;
    return true;
}

}  // namespace

MTextLayout layoutMText(const Font& font, std::wstring_view contents, double textHeight,
                        double definedWidth, double lineSpacingFactor, double widthFactor,
                        double oblique)
{
    if (!usableArguments(textHeight, definedWidth, lineSpacingFactor, widthFactor, oblique))
        return {};
    return Layout(font, textHeight, definedWidth, lineSpacingFactor, widthFactor, oblique, true).run(contents);
}

MTextSize measureMText(const Font& font, std::wstring_view contents, double textHeight, double definedWidth,
                       double lineSpacingFactor, double widthFactor, double oblique)
{
    if (!usableArguments(textHeight, definedWidth, lineSpacingFactor, widthFactor, oblique))
        return {};
    const MTextLayout size =
        Layout(font, textHeight, definedWidth, lineSpacingFactor, widthFactor, oblique, false).run(contents);
    return {size.actualWidth, size.actualHeight};
}

MTextLayout layoutMText(const FontSpec& font, std::wstring_view contents, double textHeight,
                        double definedWidth, double lineSpacingFactor, double widthFactor,
                        double oblique)
{
    return layoutMText(findFont(font), contents, textHeight, definedWidth, lineSpacingFactor,
                       widthFactor, oblique);
}

double alignedLineX(const MTextLine& line, double frameWidth, int column)
{
    const double room = frameWidth - line.width;
    const double shift = column == 1 ? room / 2.0 : column == 2 ? room : 0.0;
    return line.x + shift;
}

}  // namespace qvsim
