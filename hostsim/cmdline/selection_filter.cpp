// Compiling and applying selection filter lists.
#include "hostsim/cmdline/selection_filter.h"

#include <cmath>
#include <cwctype>
#include <optional>
#include <variant>

#include "hostsim/db/query.h"

namespace qvsim {

namespace {

wchar_t fold(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }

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
            if (starP == std::wstring_view::npos)
                return false;
            pi = starP + 1;
            ti = ++starT;
        }
    }
    while (pi < p.size() && p[pi] == L'*')
        ++pi;
    return pi == p.size();
}

}  // namespace

bool wildcardMatch(std::wstring_view patterns, std::wstring_view text)
{
    // Commas separate patterns unless quoted with "`".
    std::size_t start = 0;
    for (std::size_t i = 0; i <= patterns.size(); ++i) {
        if (i < patterns.size() && patterns[i] == L'`') {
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
            if (matchOne(one, text) != negate)
                return true;
            start = i + 1;
        }
    }
    return false;
}

using FilterValue = std::variant<std::wstring, double>;

struct SelectionFilter::Node {
    enum Kind { And, Or, Not, Xor, Test } kind = And;
    std::vector<std::unique_ptr<Node>> children;
    int group = 0;
    std::wstring relation = L"=";
    FilterValue value;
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
    const int g = rb.restype == TypeDxf0 ? 0 : rb.restype;
    if ((g >= 0 && g <= 9) || g == 100 || g == 102 || (g >= 300 && g <= 309) || (g >= 1000 && g <= 1009)) {
        if (!rb.resval.rstring)
            return std::nullopt;
        return FilterValue(std::wstring(rb.resval.rstring));
    }
    if ((g >= 40 && g <= 59) || (g >= 140 && g <= 149) || (g >= 1040 && g <= 1042))
        return FilterValue(rb.resval.rreal);
    if ((g >= 60 && g <= 79) || (g >= 170 && g <= 179) || (g >= 270 && g <= 289) || g == 1070)
        return FilterValue(static_cast<double>(rb.resval.rint));
    if ((g >= 90 && g <= 99) || g == 1071)
        return FilterValue(static_cast<double>(rb.resval.rlong));
    return std::nullopt;  // points and names are not offered as tests
}

// The value an entity has for a group, read from its list; none when it lacks it.
std::optional<FilterValue> entityValue(QvDbObjectId id, int group)
{
    if (group == 0)
        return FilterValue(std::wstring(entityKindName(id)));
    if (group == 8)
        return FilterValue(entityLayer(id));
    if (group == 66) {
        EntityKind kind;
        if (!entityKind(id, kind) || kind != EntityKind::BlockReference)
            return std::nullopt;
        return FilterValue(hasAttributesFlag(id) ? 1.0 : 0.0);
    }
    EntityName name;
    if (qvdbGetXelName(name, id) != Qvhx::eOk)
        return std::nullopt;
    resbuf* list = qvdbEntGet(name);
    std::optional<FilterValue> found;
    for (const resbuf* rb = list; rb; rb = rb->rbnext)
        if (rb->restype == group) {
            found = nodeValue(*rb);
            break;
        }
    qvutRelRb(list);
    return found;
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
    return have >= want;
}

bool test(const Node& n, QvDbObjectId id)
{
    switch (n.kind) {
    case Node::And:
        for (const auto& c : n.children)
            if (!test(*c, id))
                return false;
        return true;
    case Node::Or:
        for (const auto& c : n.children)
            if (test(*c, id))
                return true;
        return false;
    case Node::Not:
        return !test(*n.children.front(), id);
    case Node::Xor:
        return test(*n.children[0], id) != test(*n.children[1], id);
    case Node::Test:
        break;
    }
    const std::optional<FilterValue> have = entityValue(id, n.group);
    if (!have)
        return false;
    if (const std::wstring* pattern = std::get_if<std::wstring>(&n.value)) {
        const std::wstring* text = std::get_if<std::wstring>(&*have);
        return text && wildcardMatch(*pattern, *text);
    }
    const double* number = std::get_if<double>(&*have);
    return number && compare(n.relation, *number, std::get<double>(n.value));
}

}  // namespace

SelectionFilter::SelectionFilter() = default;
SelectionFilter::~SelectionFilter() = default;
SelectionFilter::SelectionFilter(SelectionFilter&&) noexcept = default;
SelectionFilter& SelectionFilter::operator=(SelectionFilter&&) noexcept = default;

bool SelectionFilter::compile(const resbuf* list)
{
    auto root = std::make_unique<Node>();
    std::vector<Node*> open{root.get()};
    std::vector<std::wstring> closers{L""};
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
                closers.push_back(op.substr(1) + L">");
                continue;
            }
            if (op.size() > 1 && op.back() == L'>' && op.front() != L'<') {
                if (open.size() < 2 || closers.back() != op)
                    return false;
                const Node* closing = open.back();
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
        n->relation = relation;
        relation = L"=";
        open.back()->children.push_back(std::move(n));
    }
    if (open.size() != 1)
        return false;
    m_root = std::move(root);
    return true;
}

bool SelectionFilter::admits(QvDbObjectId id) const { return !m_root || test(*m_root, id); }

}  // namespace qvsim
