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

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/qvdb.h"
#include "host/qvresbuf.h"
#include "hostsim/db/records.h"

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
    bool admits(const QvDbImpObject& record) const
    {
        if (!m_root)
            return true;
        const auto kind = static_cast<std::size_t>(record.kind);
        if (record.kind != EntityKind::Opaque && kind < m_byKind.size() && m_byKind[kind] != kDependsOnRecord)
            return m_byKind[kind] == kPasses || (m_byKind[kind] == kNotYet && admitsFirstOfKind(record));
        return admitsRecord(record);
    }

    struct Node;

private:
    // A whole list often answers for every entity of a kind the host models, by the
    // type names it tests alone (TEXT passes "<OR TEXT MTEXT <AND INSERT 66=1>" whatever
    // else it holds): that answer is kept per kind once worked out.
    enum : std::uint8_t { kNotYet, kPasses, kFails, kDependsOnRecord };
    bool admitsFirstOfKind(const QvDbImpObject& record) const;
    bool admitsRecord(const QvDbImpObject& record) const;

    std::unique_ptr<Node> m_root;
    mutable std::array<std::uint8_t, 8> m_byKind{};
};

}  // namespace qvsim
