// Writes the benchmark drawings: a compact JSON text built directly, so that a drawing
// of a million text objects takes seconds, not the host's own load and save.
#include "bench/drawing_generator.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace qvbench {

namespace {

// Every angle in the drawing is written in radians; this factor lets the code state them in
// degrees.
constexpr double kDegree = std::numbers::pi / 180.0;
// The Plan mix repeats every 40 text objects: 25 TEXT, 4 attributes in two block references, 2
// ATTDEF, 8 MTEXT and 1 RTEXT.
constexpr std::size_t kCycle = 40;
constexpr std::size_t kColumns = 500;
constexpr double kColumnPitch = 40.0;
constexpr double kRowPitch = 12.0;

struct Justification {
    int horz;
    int vert;
};
// Left, Align, Fit, Center, Middle, Right, then TL TC TR ML MC MR BL BC BR.
constexpr std::array<Justification, 15> kJustifications{{
    {0, 0}, {3, 0}, {5, 0}, {1, 0}, {4, 0}, {2, 0},
    {0, 3}, {1, 3}, {2, 3}, {0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1}, {2, 1},
}};
// Already in radians. text() and mtext() move to the next rotation only after a full round of
// their justifications, so that every pair occurs.
constexpr std::array<double, 4> kRotations{0.0, 30.0 * kDegree, 90.0 * kDegree, 200.0 * kDegree};

// What each slot of a cycle holds.
enum class Slot { Text, InsertFirst, InsertSecond, AttDef, MText, RText };

// Expects k below kCycle. The tests run in order and each relies on those before it: k < 30 means
// only 28 and 29 by then, and 38 is what remains for RText.
Slot slotOf(std::size_t k)
{
    if (k < 24 || k == 39)
        return Slot::Text;
    if (k == 24 || k == 26)
        return Slot::InsertFirst;
    if (k == 25 || k == 27)
        return Slot::InsertSecond;
    if (k < 30)
        return Slot::AttDef;
    if (k < 38)
        return Slot::MText;
    return Slot::RText;
}

struct Point {
    double x = 0.0, y = 0.0, z = 0.0;
};

// Moves p by `along` in the direction `rotation` (radians) in the XY plane; a negative distance
// goes backwards and z is kept.
Point offset(const Point& p, double along, double rotation)
{
    return {p.x + along * std::cos(rotation), p.y + along * std::sin(rotation), p.z};
}

// A JSON text written member by member; the caller keeps the commas right with first().
class Json {
public:
    // Keeps a reference, so the string must outlive the writer.
    explicit Json(std::string& out) : m_out(out) {}

    // Passes by the comma bookkeeping, so it suits only text outside the JSON structure, such as
    // the closing newline.
    Json& raw(std::string_view s)
    {
        m_out.append(s);
        return *this;
    }
    // Marks the writer fresh, so the value that follows gets no comma: key a, 1, key b, 2 gives
    // "a":1.0,"b":2.0. The name is not escaped and must hold no quote or backslash.
    Json& key(std::string_view k)
    {
        comma();
        m_out += '"';
        m_out.append(k);
        m_out += "\":";
        m_fresh = true;
        return *this;
    }
    Json& str(std::string_view s)
    {
        comma();
        m_out += '"';
        for (char c : s) {
            // Only quotes and backslashes are escaped, which is enough for the plain strings
            // written here. The \P in MTEXT contents goes out as \\P and reads back as \P.
            if (c == '"' || c == '\\')
                m_out += '\\';
            m_out += c;
        }
        m_out += '"';
        return *this;
    }
    Json& num(double v)
    {
        comma();
        char buf[32];
        // Writes the shortest form that reads back as the same double, whatever the locale. No
        // terminator is added, so r.ptr marks the end; 32 characters hold any double.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        m_out.append(buf, r.ptr);
        // A whole number keeps a decimal point, so that it reads back as a number of
        // the same kind wherever the reader asks for a real.
        if (std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)).find_first_of(".e") == std::string_view::npos)
            m_out += ".0";
        return *this;
    }
    Json& integer(long long v)
    {
        comma();
        m_out += std::to_string(v);
        return *this;
    }
    Json& boolean(bool b)
    {
        comma();
        m_out += b ? "true" : "false";
        return *this;
    }
    Json& point(const Point& p)
    {
        comma();
        m_out += '[';
        // The first coordinate must follow the bracket without a comma; num() then leaves the flag
        // cleared for whatever comes after the point.
        m_fresh = true;
        num(p.x).num(p.y).num(p.z);
        m_out += ']';
        return *this;
    }
    Json& open(char c)
    {
        comma();
        m_out += c;
        m_fresh = true;
        return *this;
    }
    // Clears the flag even for an empty list, so that the next sibling gets its comma. The caller
    // must pass the bracket that matches open().
    Json& close(char c)
    {
        m_out += c;
        m_fresh = false;
        return *this;
    }

private:
    // Called before every key, value and opening bracket. m_fresh is true at the start, after an
    // opening bracket and after a key, the places where JSON allows no comma.
    void comma()
    {
        if (!m_fresh)
            m_out += ',';
        m_fresh = false;
    }
    std::string& m_out;
    bool m_fresh = true;
};

// Uppercase hexadecimal without prefix or leading zeros: 0x1ab gives 1AB. A 64-bit value needs at
// most 16 digits, so the buffer is large enough.
std::string hex(std::uint64_t v)
{
    char buf[20];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Writes one drawing and tallies it on the way. Handles and per-kind indices run on from entity to
// entity, so an instance serves for a single drawing() call.
class Generator {
public:
    Generator(std::string& out, DrawingCounts& counts, DrawingMix mix) : m_j(out), m_counts(counts), m_mix(mix) {}

    // Layers, styles and the block come before the entities that name them. Each index stands for
    // one text object, so the tally of texts ends at exactly textCount in every mix.
    void drawing(std::size_t textCount)
    {
        m_j.open('{');
        m_j.key("format").str("qvhx-drawing").key("version").integer(1);
        m_j.key("sysvars").open('{').key("textsize").num(2.5).key("LUNITS").integer(2).key("LUPREC").integer(4).close('}');
        m_j.key("ucs").open('{').key("origin").point({}).key("xaxis").point({1, 0, 0}).key("yaxis").point({0, 1, 0}).close('}');
        m_j.key("annotationScale").open('{').key("name").str("1:50").key("paper").num(1).key("drawing").num(50).close('}');
        m_j.key("layers").open('[');
        layer("0", false);
        layer("NOTES", false);
        layer("LOCKED", true);
        m_j.close(']');
        m_j.key("styles").open('[');
        style("Standard", 1.0, 0.0);
        style("Narrow", 0.8, 15.0 * kDegree);
        m_j.close(']');
        blocks();
        m_j.key("entities").open('[');
        for (std::size_t i = 0; i < textCount; ++i)
            slot(i, textCount);
        m_j.close(']');
        m_j.close('}');
        m_j.raw("\n");
    }

private:
    void layer(const char* name, bool locked)
    {
        m_j.open('{').key("name").str(name).key("locked").boolean(locked).close('}');
    }
    void style(const char* name, double widthFactor, double oblique)
    {
        m_j.open('{').key("name").str(name).key("font").str("DejaVuSans.ttf").key("widthFactor").num(widthFactor)
            .key("oblique").num(oblique).close('}');
    }

    // Block TAG: two attribute definitions and a rule under them.
    void blocks()
    {
        // What the block holds is not tallied in m_counts. Its three entities take handles 100 to
        // 102, so the first entity of the drawing gets 103.
        m_j.key("blocks").open('[').open('{').key("name").str("TAG").key("base").point({});
        m_j.key("entities").open('[');
        common("ATTDEF", "NOTES", false);
        textFields("0", "Standard", {0, 0, 0}, {0, 0, 0}, 2.0, 0.0, 1.0, 0.0, {0, 0});
        m_j.key("tag").str("NUMBER").key("prompt").str("Number");
        m_j.close('}');
        common("ATTDEF", "NOTES", false);
        textFields("note", "Standard", {10, -4, 0}, {10, -4, 0}, 1.5, 0.0, 1.0, 0.0, {1, 0});
        m_j.key("tag").str("NOTE").key("prompt").str("Note");
        m_j.close('}');
        common("LINE", "NOTES", false);
        m_j.key("start").point({0, -6, 0}).key("end").point({20, -6, 0});
        m_j.close('}');
        m_j.close(']').close('}').close(']');
    }

    // Opens an entity object with the members every entity has.
    void common(const char* type, const char* layer, bool annotative)
    {
        // The object is left open for the members of its kind; the caller must end it with
        // close('}'). Handles rise by one per entity, attributes included, so none repeats.
        m_j.open('{').key("type").str(type).key("handle").str(hex(m_nextHandle++)).key("layer").str(layer);
        m_j.key("normal").point({0, 0, 1}).key("annotative").boolean(annotative);
    }

    // Adds to the object that common() opened. Angles are in radians, and both points are written
    // whatever the justification.
    void textFields(const std::string& text, const char* style, const Point& position, const Point& alignment,
                    double height, double rotation, double widthFactor, double oblique, Justification just)
    {
        m_j.key("text").str(text).key("style").str(style).key("position").point(position);
        m_j.key("alignmentPoint").point(alignment).key("height").num(height).key("rotation").num(rotation);
        m_j.key("widthFactor").num(widthFactor).key("oblique").num(oblique);
        m_j.key("horizontalMode").integer(just.horz).key("verticalMode").integer(just.vert);
    }

    // Fills rows of 500 from the left: index 501 lands at x 40, y 12.
    static Point placeOf(std::size_t i)
    {
        return {static_cast<double>(i % kColumns) * kColumnPitch, static_cast<double>(i / kColumns) * kRowPitch, 0.0};
    }
    // Every 25th object is locked, the first being 24, a block reference in the Plan mix. There
    // the pattern never meets the RTEXT slot, as 38 does not leave 4 when divided by 5.
    static bool lockedSlot(std::size_t i) { return i % 25 == 24; }
    // Holds for odd indices only. In the Plan mix the RTEXT and the first attribute of a block
    // reference have even ones, so they are never annotative.
    static bool annotativeSlot(std::size_t i) { return i % 6 == 5; }

    // For entities that are one text object themselves. insert() keeps its own tally, since it
    // writes up to two for one index.
    void count(std::size_t i)
    {
        ++m_counts.texts;
        if (lockedSlot(i))
            ++m_counts.onLockedLayer;
    }

    void slot(std::size_t i, std::size_t textCount)
    {
        const std::size_t k = i % kCycle;
        // Drawings of one kind leave here, so they get no block references and no rule lines.
        if (m_mix != DrawingMix::Plan) {
            if (m_mix == DrawingMix::TextOnly)
                text(i);
            else
                mtext(i);
            return;
        }
        switch (slotOf(k)) {
        case Slot::Text: text(i); break;
        // The second attribute stands for index i + 1, so it is left out when the drawing ends at
        // i: with 25 texts, index 24 writes one attribute and the total stays 25.
        case Slot::InsertFirst: insert(i, i + 1 < textCount ? 2 : 1); break;
        case Slot::InsertSecond: break;  // written with the first
        case Slot::AttDef: attdef(i); break;
        case Slot::MText: mtext(i); break;
        case Slot::RText: rtext(i); break;
        }
        if (k == kCycle - 1)
            line(i);
    }

    const char* layerOf(std::size_t i) const { return lockedSlot(i) ? "LOCKED" : "NOTES"; }

    void text(std::size_t i)
    {
        // Counts TEXT entities only, so the slots of other kinds leave no gaps in the variations.
        // Number 20 takes justification 5 (Right) and rotation 1 (30 degrees); all 60 pairs occur
        // within 60 texts.
        const std::size_t n = m_textIndex++;
        const Justification just = kJustifications[n % kJustifications.size()];
        const double rotation = kRotations[(n / kJustifications.size()) % kRotations.size()];
        const bool narrow = n % 5 == 4;
        const Point p = placeOf(i);
        static const char* const kWords[] = {"Label ", "Door D-", "Bearing 12%%d ", "Area m2 "};
        const std::string s = kWords[n % 4] + std::to_string(i);
        // Aligned and fit text spans to a second point; the other justifications but
        // left are anchored at the alignment point.
        const bool span = just.vert == 0 && (just.horz == 3 || just.horz == 5);
        // Plain left text gets the origin here, since its position alone places it.
        const Point alignment = span ? offset(p, 25.0, rotation) : (just.horz == 0 && just.vert == 0) ? Point{} : p;
        const bool annotative = annotativeSlot(i);
        common("TEXT", layerOf(i), annotative);
        // Heights run through 1.5, 2.0, 2.5 and 3.0. Narrow text repeats the width factor and
        // slant of its style, as each entity carries its own.
        textFields(s, narrow ? "Narrow" : "Standard", p, alignment, 1.5 + 0.5 * static_cast<double>(n % 4), rotation,
                   narrow ? 0.8 : 1.0, narrow ? 15.0 * kDegree : 0.0, just);
        m_j.close('}');
        ++m_counts.singleLine;
        m_counts.annotative += annotative ? 1 : 0;
        count(i);
    }

    void insert(std::size_t i, int attributes)
    {
        const Point p = placeOf(i);
        // Alternates per cycle, so both block references of one cycle share a rotation: index 24
        // is level, 64 is turned by 45 degrees.
        const double rotation = (i / kCycle) % 2 == 0 ? 0.0 : 45.0 * kDegree;
        const char* layer = layerOf(i);
        common("INSERT", layer, false);
        m_j.key("block").str("TAG").key("position").point(p).key("scale").point({1, 1, 1}).key("rotation").num(rotation);
        m_j.key("attributes").open('[');
        for (int a = 0; a < attributes; ++a) {
            const bool annotative = annotativeSlot(i + static_cast<std::size_t>(a));
            common("ATTRIB", layer, annotative);
            if (a == 0) {
                textFields(std::to_string(i), "Standard", p, {}, 2.0, rotation, 1.0, 0.0, {0, 0});
                m_j.key("tag").str("NUMBER");
            } else {
                // Ten along the text, then four below it: the place of NOTE in the block
                // definition, turned with the reference. Without rotation this is p plus (10, -4).
                const Point at = offset(offset(p, 10.0, rotation), -4.0, rotation + 90.0 * kDegree);
                textFields("note " + std::to_string(i), "Standard", at, at, 1.5, rotation, 1.0, 0.0, {1, 0});
                m_j.key("tag").str("NOTE");
            }
            m_j.close('}');
            ++m_counts.singleLine;
            m_counts.annotative += annotative ? 1 : 0;
            ++m_counts.texts;
            // Tests i and not i + a, because both attributes lie on the layer chosen for the
            // reference.
            if (lockedSlot(i))
                ++m_counts.onLockedLayer;
        }
        m_j.close(']').close('}');
        ++m_counts.inserts;
    }

    // An attribute definition standing in the drawing itself, not in a block, so it is counted as
    // a text object of its own.
    void attdef(std::size_t i)
    {
        const bool annotative = annotativeSlot(i);
        common("ATTDEF", layerOf(i), annotative);
        textFields("value " + std::to_string(i), "Standard", placeOf(i), {}, 2.5, 0.0, 1.0, 0.0, {0, 0});
        m_j.key("tag").str("LOOSE" + std::to_string(i % 7)).key("prompt").str("Loose value");
        m_j.close('}');
        ++m_counts.singleLine;
        m_counts.annotative += annotative ? 1 : 0;
        count(i);
    }

    void mtext(std::size_t i)
    {
        const std::size_t n = m_mtextIndex++;
        // All nine attachments are used at one rotation before the next begins, which makes 36
        // pairs.
        const double rotation = kRotations[(n / 9) % kRotations.size()];
        const bool annotative = annotativeSlot(i);
        common("MTEXT", layerOf(i), annotative);
        m_j.key("contents").str("Room " + std::to_string(i) + "\\PArea 30 m2\\PLevel " + std::to_string(n % 12));
        m_j.key("style").str(n % 3 == 2 ? "Narrow" : "Standard").key("location").point(placeOf(i));
        // The rotation is given as a unit vector along the text, not as an angle as for the other
        // kinds.
        m_j.key("direction").point({std::cos(rotation), std::sin(rotation), 0.0});
        m_j.key("attachment").integer(static_cast<long long>(1 + n % 9));
        m_j.key("width").num(n % 2 == 0 ? 0.0 : 16.0).key("textHeight").num(2.5).key("lineSpacingFactor").num(1.0);
        m_j.close('}');
        ++m_counts.mtexts;
        m_counts.annotative += annotative ? 1 : 0;
        count(i);
    }

    void rtext(std::size_t i)
    {
        const bool annotative = annotativeSlot(i);
        common("RTEXT", layerOf(i), annotative);
        m_j.key("contents").str("Sheet " + std::to_string(i)).key("style").str("Standard");
        m_j.key("position").point(placeOf(i)).key("height").num(2.5).key("rotation").num(0.0);
        m_j.close('}');
        ++m_counts.rtexts;
        m_counts.annotative += annotative ? 1 : 0;
        count(i);
    }

    // A rule 3 below the last text of a full cycle, so a drawing of 100 texts has two. It is no
    // text object and leaves the tally of texts alone.
    void line(std::size_t i)
    {
        const Point p = placeOf(i);
        common("LINE", "0", false);
        m_j.key("start").point({p.x, p.y - 3, 0}).key("end").point({p.x + 30, p.y - 3, 0});
        m_j.close('}');
        ++m_counts.lines;
    }

    Json m_j;
    DrawingCounts& m_counts;
    // Generated handles start here and only common() hands them out; taking one elsewhere without
    // the increment would give two entities the same handle.
    std::uint64_t m_nextHandle = 0x100;
    std::size_t m_textIndex = 0;
    std::size_t m_mtextIndex = 0;
    DrawingMix m_mix;
};

}  // namespace

// Nothing here is random: the same count and mix give the same drawing again, so runs can be
// compared. `counts` may be null.
std::string generateDrawing(std::size_t textCount, DrawingCounts* counts, DrawingMix mix)
{
    DrawingCounts local;
    DrawingCounts& c = counts ? *counts : local;
    // Callers may pass the same counts again, as BenchHost does, so the tally starts from zero
    // each time.
    c = DrawingCounts{};
    std::string out;
    // An estimate that spares most regrowth: a million texts reserve about 420 MB. Longer output
    // still fits, at the price of a reallocation.
    out.reserve(2048 + textCount * 420);
    Generator(out, c, mix).drawing(textCount);
    return out;
}

}  // namespace qvbench
