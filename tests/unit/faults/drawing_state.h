// What a drawing holds, read from its saved form: the state the fault loops compare
// after a command. Every field of every entity, by handle, and every other part of the
// file (layers, styles, blocks, system variables, UCS, annotation scale, the order of
// the entities), compared exactly: numbers bit for bit.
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

struct DrawingState {
    std::map<std::string, EntityState> entities;  // by handle
    // Each other part of the file by name, as its JSON text: "layers", "styles",
    // "sysvars", "ucs", "annotationScale", "blocks" (names, bases and the handles of
    // their entities), "entity order" (the model's handles in order), and any part
    // the host keeps without knowing it. The session's own variables, which live in
    // no file, as "session sysvars".
    std::map<std::string, std::string> tables;
};

// The state of the drawing (model space, block definitions, attributes) and of the
// session's variables. Fails the running test when the drawing cannot be saved or read
// back.
DrawingState drawingState(const qvsim::Database& db);

// Every field the same, numbers bit for bit (NaN is no value a drawing may hold).
bool sameState(const EntityState& a, const EntityState& b);
// The fields that differ, "position (1,2,0) vs (1,2.5,0); height 2 vs 3", numbers in
// full, for messages.
std::string describeDifference(const EntityState& a, const EntityState& b);
// What differs between two drawings beyond the entities' fields: entities added or
// removed and the parts that changed, one line each; empty when none.
std::vector<std::string> tableDifferences(const DrawingState& actual, const DrawingState& expected);
// Everything that differs, entities' fields included.
std::vector<std::string> drawingDifferences(const DrawingState& actual, const DrawingState& expected);

std::ostream& operator<<(std::ostream& os, const EntityState& e);

}  // namespace faults_test
