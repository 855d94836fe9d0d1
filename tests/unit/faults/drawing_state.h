// What a drawing holds, entity by entity, read from its saved form: the state the fault
// loops compare after a command (every field the drawing file keeps, by handle).
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace qvsim {
class Database;
}

namespace faults_test {

using FieldValue = std::variant<double, bool, std::string, std::vector<double>>;

// One entity: its fields by name (attributes of a block reference are entities of their own).
struct EntityState {
    std::string handle;
    std::map<std::string, FieldValue> fields;

    std::string type() const;
    int mode(const char* field) const;  // horizontalMode / verticalMode, 0 when absent
};

using DrawingState = std::map<std::string, EntityState>;  // by handle

// The state of every entity of the drawing (model space, block definitions, attributes).
// Fails the running test when the drawing cannot be saved or read back.
DrawingState drawingState(const qvsim::Database& db);

// Equal to within `tolerance` (relative above 1, absolute below). The alignment point of
// a left/baseline text plays no part: the host keeps it but never uses it.
bool sameState(const EntityState& a, const EntityState& b, double tolerance = 1e-6);
// The fields that differ, "position (1,2,0) vs (1,2.5,0); height 2 vs 3", for messages.
std::string describeDifference(const EntityState& a, const EntityState& b, double tolerance = 1e-6);

std::ostream& operator<<(std::ostream& os, const EntityState& e);

}  // namespace faults_test
