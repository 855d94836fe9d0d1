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
    bool scaled = false;  // the object counts as scaled in the command's summary
};

// The half changes one rule allows for an entity whose state before the command is
// `original`, each made on a fresh copy of the fixture.
using HalfChangeRule = std::function<std::vector<HalfChange>(const EntityState& original)>;

// Which summary lines a command ends with (SCALETEXT's counts by its size mode).
enum class Summary { None, Height, PaperHeight, Factor };

struct Scenario {
    const char* name;
    CommandScript script;
    std::vector<HalfChangeRule> rules;
    Summary summary = Summary::None;
};

const std::vector<Scenario>& scenarios();

}  // namespace faults_test
