// Compiling and applying selection filter lists.
#include "hostsim/cmdline/selection_filter.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cwctype>
#include <optional>
#include <variant>

#include "hostsim/db/entity_list.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"

namespace qvsim {

namespace {

// Compiles a flat selection list into a tree of tests and applies it to entity records. compile()
// makes a leaf of each group value and an inner node of each bracketed operator; test() walks the
// tree and testValue() compares one leaf with one entity. Type-name answers are kept per entity
// kind, in the leaves and for the filter as a whole, so const calls write to these caches and a
// newly compiled list must start with empty ones. Before a list has been compiled admits() lets
// every id pass.
wchar_t fold(wchar_t c)
{
    if (c < 0x80)  // the common case, without the locale's tables
        return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - (L'a' - L'A')) : c;
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

// Matches from left to right and remembers just the latest star. On a mismatch that star takes one
// more character and matching resumes after it. For "a*b" on "aXbYb" the b first meets the third
// character, but text is left over, so the star widens until it covers "XbY" and the last b
// matches.
bool matchOne(std::wstring_view p, std::wstring_view t)
{
    std::size_t pi = 0, ti = 0;
    std::size_t starP = std::wstring_view::npos, starT = 0;
    while (ti < t.size()) {
        bool advanced = false;
        if (pi < p.size()) {
            const wchar_t pc = p[pi];
            const wchar_t tc = t[ti];
            if (pc == L'*') {
                starP = pi++;
                starT = ti;
                continue;
            }
            bool ok = false;
            std::size_t width = 1;
            // A quoted character stands for itself, though case is still ignored, and uses up two
            // pattern characters for one of the text.
            if (pc == L'`' && pi + 1 < p.size()) {
                ok = fold(p[pi + 1]) == fold(tc);
                width = 2;
            } else if (pc == L'?') {
                ok = true;
            } else if (pc == L'#') {
                ok = std::iswdigit(static_cast<wint_t>(tc)) != 0;
            } else if (pc == L'@') {
                ok = std::iswalpha(static_cast<wint_t>(tc)) != 0;
            } else if (pc == L'.') {
                ok = std::iswalnum(static_cast<wint_t>(tc)) == 0;
            } else {
                ok = fold(pc) == fold(tc);
            }
            if (ok) {
                pi += width;
                ++ti;
                advanced = true;
            }
        }
        if (!advanced) {
            // With no star behind it a mismatch is final.
            if (starP == std::wstring_view::npos)
                return false;
            pi = starP + 1;
            ti = ++starT;
        }
    }
    // The text is used up; what remains of the pattern may be stars, which match nothing as well.
    while (pi < p.size() && p[pi] == L'*')
        ++pi;
    return pi == p.size();
}

}  // namespace

bool wildcardMatch(std::wstring_view patterns, std::wstring_view text)
{
    // Commas separate patterns unless quoted with "`".
    std::size_t start = 0;
    // Runs one step past the last character so that the last pattern, which has no comma after it,
    // is tested too.
    for (std::size_t i = 0; i <= patterns.size(); ++i) {
        if (i < patterns.size() && patterns[i] == L'`') {
            // Steps over the quoted character as well, so "A`,B" stays one pattern. The quote is
            // left in for matchOne to read.
            ++i;
            continue;
        }
        if (i == patterns.size() || patterns[i] == L',') {
            std::wstring_view one = patterns.substr(start, i - start);
            bool negate = false;
            if (!one.empty() && one.front() == L'~') {
                negate = true;
                one.remove_prefix(1);
            }
            // One passing pattern is enough, and "~" turns around just its own. With "A*,~B*" the
            // text "C" passes by the second pattern, while "B1" fails both.
            if (matchOne(one, text) != negate)
                return true;
            start = i + 1;
        }
    }
    return false;
}

using FilterValue = std::variant<std::wstring, double>;

struct SelectionFilter::Node {
    // The default fits the root, which joins the tests at the top of the list as an AND.
    enum Kind { And, Or, Not, Xor, Test } kind = And;
    std::vector<std::unique_ptr<Node>> children;
    // Has meaning for a Test node; the inner nodes leave it at 0.
    int group = 0;
    // Used for numeric values; a text value is compared by its pattern instead.
    std::wstring relation = L"=";
    FilterValue value;
    // A pattern without wildcards or commas is compared as a name, character by character.
    bool literal = false;
    // A type-name test (group 0) answers the same for every entity of a kind the host
    // models, whose name is fixed: the answer is kept per kind once worked out (0 not
    // yet, 1 passes, 2 does not). Entities of other kinds carry their own names.
    mutable std::array<std::uint8_t, 8> byKind{};
};

namespace {

using Node = SelectionFilter::Node;

bool isNumberRelation(const std::wstring& op)
{
    return op == L"=" || op == L"!=" || op == L"/=" || op == L"<>" || op == L"<" || op == L"<=" || op == L">" ||
           op == L">=" || op == L"*";
}

std::optional<FilterValue> nodeValue(const resbuf& rb)
{
    // The type name can arrive under two codes, which are treated as one.
    const int g = rb.restype == TypeDxf0 ? 0 : rb.restype;
    // The range of the group decides which member of the result union holds the value, so a group
    // must be listed under the member that was filled.
    if ((g >= 0 && g <= 9) || g == 100 || g == 102 || (g >= 300 && g <= 309) || (g >= 1000 && g <= 1009)) {
        if (!rb.resval.rstring)
            return std::nullopt;
        return FilterValue(std::wstring(rb.resval.rstring));
    }
    if ((g >= 40 && g <= 59) || (g >= 140 && g <= 149) || (g >= 1040 && g <= 1042))
        return FilterValue(rb.resval.rreal);
    // Whole numbers are widened to double, so compare() needs one form.
    if ((g >= 60 && g <= 79) || (g >= 170 && g <= 179) || (g >= 270 && g <= 289) || g == 1070)
        return FilterValue(static_cast<double>(rb.resval.rint));
    if ((g >= 90 && g <= 99) || g == 1071)
        return FilterValue(static_cast<double>(rb.resval.rlong));
    return std::nullopt;  // points and names are not offered as tests
}

// The value an entity has for a group: names straight from its record, other groups
// from its list. False when it lacks the group.
struct EntityValue {
    bool isText = false;
    // Groups 0 and 8 copy nothing, so the view is good just while the record is unchanged; in
    // other cases it points into `owned`, and a copied EntityValue would still view the original.
    std::wstring_view text;
    double number = 0.0;
    std::wstring owned;  // a string read from the entity's list; `text` views it
};

// Groups 0, 8 and 66 are answered from the record, which spares building the entity's list for the
// commonest tests.
bool entityValue(const QvDbImpObject& r, int group, EntityValue& out)
{
    if (group == 0) {
        out.isText = true;
        out.text = typeNameOf(r);
        return true;
    }
    if (group == 8) {
        out.isText = true;
        out.text = r.layerName();
        return true;
    }
    if (group == 66) {
        if (r.kind != EntityKind::BlockReference)
            return false;
        // A block reference has this group in either case, as 1 or 0, so a test for 0 can pass; an
        // erased one answers 0.
        out.number = !r.erased && hasLiveAttributes(asInsertRecord(r)) ? 1.0 : 0.0;
        return true;
    }
    if (r.erased)
        return false;  // an erased entity has no list
    resbuf* list = entityList(r);
    std::optional<FilterValue> found;
    for (const resbuf* rb = list; rb; rb = rb->rbnext)
        if (rb->restype == group) {
            // The first entry with the group decides, and later ones with the same code are not
            // looked at.
            found = nodeValue(*rb);
            break;
        }
    // The list belongs to this function. nodeValue has already copied any string out of it, so
    // `found` outlives it.
    qvutRelRb(list);
    if (!found)
        return false;
    if (std::wstring* text = std::get_if<std::wstring>(&*found)) {
        out.isText = true;
        out.owned = std::move(*text);
        // Set after the move, since the view must point at the string's final place.
        out.text = out.owned;
    } else {
        out.number = std::get<double>(*found);
    }
    return true;
}

bool sameFolded(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    // Equal characters skip the folding, which is the usual case for names.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

bool isLiteralPattern(std::wstring_view pattern)
{
    return pattern.find_first_of(L"*?#@.~`,") == std::wstring_view::npos;
}

bool compare(const std::wstring& relation, double have, double want)
{
    if (relation == L"*")
        return true;
    if (relation == L"=")
        return have == want;
    if (relation == L"!=" || relation == L"/=" || relation == L"<>")
        return have != want;
    if (relation == L"<")
        return have < want;
    if (relation == L"<=")
        return have <= want;
    if (relation == L">")
        return have > want;
    // What is left is ">="; this relies on compile() having refused relations isNumberRelation
    // does not know.
    return have >= want;
}

bool testValue(const Node& n, const QvDbImpObject& r);

// An AND without children is true, so a compiled empty list admits everything. NOT and XOR index
// their children unchecked and rely on compile() having counted them.
bool test(const Node& n, const QvDbImpObject& r)
{
    switch (n.kind) {
    case Node::And:
        for (const auto& c : n.children)
            if (!test(*c, r))
                return false;
        return true;
    case Node::Or:
        for (const auto& c : n.children)
            if (test(*c, r))
                return true;
        return false;
    case Node::Not:
        return !test(*n.children.front(), r);
    case Node::Xor:
        return test(*n.children[0], r) != test(*n.children[1], r);
    case Node::Test:
        break;
    }
    const auto kindIndex = static_cast<std::size_t>(r.kind);
    // A kind beyond the array is worked out anew each time instead of being stored.
    const bool byKind = n.group == 0 && r.kind != EntityKind::Opaque && kindIndex < n.byKind.size();
    if (byKind && n.byKind[kindIndex] != 0)
        return n.byKind[kindIndex] == 1;
    const bool passes = testValue(n, r);
    if (byKind)
        n.byKind[kindIndex] = passes ? 1 : 2;
    return passes;
}

// What a list answers for `r` from its type-name tests alone, the others unknown:
// Kleene's three-valued logic, which answers true or false only where every value of the
// unknown tests gives that answer. Only tests that test() answers by kind are worked out.
enum class Known { No, Passes, Fails };

// For an AND of the type "LINE" and a layer, a circle fails the type test, so the whole list fails
// whatever its layer. A line passes that test, but the layer stays unknown, so the answer is No,
// meaning not settled by kind.
Known byTypeNames(const Node& n, const QvDbImpObject& r)
{
    switch (n.kind) {
    case Node::And:
    case Node::Or: {
        // An AND fails on a failing operand, an OR passes on a passing one; it answers
        // the other way only when every operand does.
        const Known decisive = n.kind == Node::And ? Known::Fails : Known::Passes;
        bool allKnown = true;
        for (const auto& c : n.children) {
            const Known k = byTypeNames(*c, r);
            if (k == decisive)
                return decisive;
            // An unknown operand does not end the loop, because a later one may still decide the
            // result.
            allKnown = allKnown && k != Known::No;
        }
        if (!allKnown)
            return Known::No;
        // With no children the AND passes and the OR fails, the same as in test().
        return decisive == Known::Fails ? Known::Passes : Known::Fails;
    }
    case Node::Not: {
        const Known k = byTypeNames(*n.children.front(), r);
        return k == Known::No ? Known::No : k == Known::Passes ? Known::Fails : Known::Passes;
    }
    case Node::Xor: {
        const Known a = byTypeNames(*n.children[0], r);
        const Known b = byTypeNames(*n.children[1], r);
        // One unknown side is enough to leave an XOR open, as either value of it would flip the
        // result.
        if (a == Known::No || b == Known::No)
            return Known::No;
        return a != b ? Known::Passes : Known::Fails;
    }
    case Node::Test: break;
    }
    if (n.group != 0)
        return Known::No;
    return test(n, r) ? Known::Passes : Known::Fails;
}

bool testValue(const Node& n, const QvDbImpObject& r)
{
    EntityValue have;
    // An entity without the group fails the test whatever the relation, "!=" and "*" included;
    // under a NOT the same lack makes it pass.
    if (!entityValue(r, n.group, have))
        return false;
    if (const std::wstring* pattern = std::get_if<std::wstring>(&n.value)) {
        // A text test on a numeric value fails instead of converting, and so does the reverse
        // below.
        if (!have.isText)
            return false;
        // Plain names take the cheaper comparison, which gives the same result because no
        // character in them is special.
        return n.literal ? sameFolded(*pattern, have.text) : wildcardMatch(*pattern, have.text);
    }
    return !have.isText && compare(n.relation, have.number, std::get<double>(n.value));
}

}  // namespace

// These are defined here because Node is complete just in this source, and destroying or moving
// the owned tree needs the full type.
SelectionFilter::SelectionFilter() = default;
SelectionFilter::~SelectionFilter() = default;
SelectionFilter::SelectionFilter(SelectionFilter&&) noexcept = default;
SelectionFilter& SelectionFilter::operator=(SelectionFilter&&) noexcept = default;

// Builds the tree aside and installs it at the end, so a list that is refused leaves an earlier
// filter and its kept answers in force.
bool SelectionFilter::compile(const resbuf* list)
{
    auto root = std::make_unique<Node>();
    // The groups still open, outermost first; new nodes go into the last. The raw pointers stay
    // good while vectors grow because each node has its own allocation in the tree.
    std::vector<Node*> open{root.get()};
    // Runs in step with `open`: the closing word each group waits for, with an empty one for the
    // root, which nothing closes.
    std::vector<std::wstring> closers{L""};
    // Holds for the next test and then falls back to "=".
    std::wstring relation = L"=";
    for (const resbuf* rb = list; rb; rb = rb->rbnext) {
        if (rb->restype == -4) {
            if (!rb->resval.rstring)
                return false;
            std::wstring op = rb->resval.rstring;
            for (wchar_t& c : op)
                c = fold(c);
            if (op == L"<AND" || op == L"<OR" || op == L"<NOT" || op == L"<XOR") {
                auto n = std::make_unique<Node>();
                n->kind = op == L"<AND" ? Node::And : op == L"<OR" ? Node::Or : op == L"<NOT" ? Node::Not : Node::Xor;
                Node* raw = n.get();
                open.back()->children.push_back(std::move(n));
                open.push_back(raw);
                // "<AND" becomes "AND>", the text that has to close this group.
                closers.push_back(op.substr(1) + L">");
                continue;
            }
            // The length and first-character tests keep the relations ">" and "<>" from being
            // taken for closing words.
            if (op.size() > 1 && op.back() == L'>' && op.front() != L'<') {
                // A closing word must fit the innermost open group, so crossed groups such as
                // "<AND" "<OR" "AND>" are refused, as is one with nothing open.
                if (open.size() < 2 || closers.back() != op)
                    return false;
                const Node* closing = open.back();
                // Sets up what test() and byTypeNames() rely on: a NOT has one child, an XOR two,
                // and no bracketed group is empty.
                if ((closing->kind == Node::Not && closing->children.size() != 1) ||
                    (closing->kind == Node::Xor && closing->children.size() != 2) || closing->children.empty())
                    return false;
                open.pop_back();
                closers.pop_back();
                continue;
            }
            if (!isNumberRelation(op))
                return false;
            relation = op;
            continue;
        }
        const std::optional<FilterValue> value = nodeValue(*rb);
        if (!value)
            return false;
        auto n = std::make_unique<Node>();
        n->kind = Node::Test;
        n->group = rb->restype == TypeDxf0 ? 0 : rb->restype;
        n->value = *value;
        if (const std::wstring* pattern = std::get_if<std::wstring>(&n->value))
            n->literal = isLiteralPattern(*pattern);
        n->relation = relation;
        relation = L"=";
        open.back()->children.push_back(std::move(n));
    }
    // Anything beyond the root here is a group that was never closed.
    if (open.size() != 1)
        return false;
    m_root = std::move(root);
    // The kept answers belong to the tree just replaced and would be wrong for the new one.
    m_byKind = {};
    return true;
}

bool SelectionFilter::admits(QvDbObjectId id) const
{
    if (!m_root)
        return true;
    const QvDbImpObject* r = resolveObjectId(id);
    // An id that leads to no record is refused once a filter is set.
    return r && admits(*r);
}

// Needs a compiled filter, as m_root is dereferenced without a test.
bool SelectionFilter::admitsRecord(const QvDbImpObject& record) const { return test(*m_root, record); }

// Works out what the type-name tests alone say about the record's kind and stores it. A settled
// answer holds for later records of that kind without walking the tree; otherwise the stored mark
// says that each record has to be tested itself. Like admitsRecord() it needs m_root to be set.
bool SelectionFilter::admitsFirstOfKind(const QvDbImpObject& record) const
{
    std::uint8_t& kept = m_byKind[static_cast<std::size_t>(record.kind)];
    switch (byTypeNames(*m_root, record)) {
    case Known::Passes: kept = kPasses; return true;
    case Known::Fails: kept = kFails; return false;
    case Known::No: break;
    }
    kept = kDependsOnRecord;
    return test(*m_root, record);
}

}  // namespace qvsim
