// Selection filters: the result-buffer list a caller hands qvedSSGet, compiled once and
// tested per entity.
//
// [X] -4 "<AND" "AND>", "<OR" "OR>", "<NOT" "NOT>" (one operand), "<XOR" "XOR>" (two);
//     the items at the top level are ANDed
// [X] group 0 (also 5020): comma-separated type names with wildcards, case-insensitive
// [X] group 8: layer names, the same patterns; group 66: the attributes-follow flag
//     (only block references have it); other groups from the entity's list
// [X] -4 relational tests before a number: "=", "!=", "/=", "<>", "<", "<=", ">", ">=",
//     "*" (anything)
// [X] wildcards: "*" any run, "?" one character, "#" a digit, "@" a letter, "." a
//     non-alphanumeric, "~" at the start negates, "`" quotes the next character
// [ ] point tests with relational triples, extended data (group 1000+)
//
// Errors: compiling answers false for a malformed list (unbalanced or unknown
// operators); an entity that lacks a tested group does not pass the test.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/qvdb.h"
#include "host/qvresbuf.h"

namespace qvsim {

// True when `text` matches one of the comma-separated `patterns`.
bool wildcardMatch(std::wstring_view patterns, std::wstring_view text);

class SelectionFilter {
public:
    SelectionFilter();
    ~SelectionFilter();
    SelectionFilter(SelectionFilter&&) noexcept;
    SelectionFilter& operator=(SelectionFilter&&) noexcept;

    // An empty list (null) admits everything.
    bool compile(const resbuf* list);
    bool admits(QvDbObjectId id) const;  // false for an id that names nothing
    bool admits(const QvDbImpObject& record) const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};

}  // namespace qvsim
