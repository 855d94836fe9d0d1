// A guard that frees a selection set on every way out of a scope.
#pragma once

#include "host/qved.h"

// Holds the set's name from construction; frees it at the end of the scope.
class SelectionSetGuard {
public:
    explicit SelectionSetGuard(const SelectionSet ss) : m_ss{ss[0], ss[1]} {}
    ~SelectionSetGuard() { qvedSSFree(m_ss); }
    SelectionSetGuard(const SelectionSetGuard&) = delete;
    SelectionSetGuard& operator=(const SelectionSetGuard&) = delete;

private:
    SelectionSet m_ss;
};
