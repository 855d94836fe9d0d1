// The commands the fault loops run on the fixture with every text kind, and for each the
// half-way states that the module's rules let an object end in when a host call fails.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "drawing_state.h"
#include "fault_run.h"

namespace faults_test {

// The drawing every loop runs on: TEXT in several justifications, an annotative TEXT,
// ATTDEF, a block reference with two ATTRIBs (and a TEXT inside its block), MTEXT
// plain and annotative, RTEXT (reached only through Match) and a LINE.
inline const char* const kFaultFixture = "faults_every_kind.json";

// A state an object may be left in besides unchanged and as without the fault, with the
// rule that allows it.
struct HalfChange {
    std::string rule;
    EntityState state;
};

// The half changes one rule allows for an entity whose state before the command is
// `original`, each made on a fresh copy of the fixture.
using HalfChangeRule = std::function<std::vector<HalfChange>(const EntityState& original)>;

struct Scenario {
    const char* name;
    CommandScript script;
    std::vector<HalfChangeRule> rules;
};

const std::vector<Scenario>& scenarios();

}  // namespace faults_test
