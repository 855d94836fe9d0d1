// Drawing states from a drawing's saved JSON, compared exactly.
#include "drawing_state.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "hostsim/base/console.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/files/drawing_file.h"

namespace faults_test {

namespace {

// Integers and reals both become double, so 2 and 2.0 in the JSON give the same value. An empty
// array passes the all-numbers test and becomes an empty vector, while an array with one
// non-number in it falls through to the text form at the end.
FieldValue valueOf(const rapidjson::Value& v)
{
    if (v.IsNumber())
        return v.GetDouble();
    if (v.IsBool())
        return v.GetBool();
    // The length is passed along so that a string holding a NUL character is kept whole.
    if (v.IsString())
        return std::string(v.GetString(), v.GetStringLength());
    if (v.IsArray() && std::all_of(v.Begin(), v.End(), [](const rapidjson::Value& x) { return x.IsNumber(); })) {
        std::vector<double> numbers;
        for (const auto& item : v.GetArray())
            numbers.push_back(item.GetDouble());
        return numbers;
    }
    // Anything else (an unknown field holding an object, say) is compared as its text.
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    v.Accept(writer);
    // The prefix tells such a value apart from a plain string field that holds the same text.
    return std::string("json:") + text.GetString();
}

// Members are written in the order they are stored, so two parts give equal text only if their
// members also come in the same order.
std::string jsonText(const rapidjson::Value& v)
{
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    v.Accept(writer);
    return text.GetString();
}

// Stores e under its handle and calls itself for each attribute, which therefore gets an entry of
// its own beside its parent. Entities without a string handle all land under the empty key, where
// a second one is reported as a duplicate.
void addEntity(const rapidjson::Value& e, DrawingState& out)
{
    EntityState state;
    if (e.HasMember("handle") && e["handle"].IsString())
        state.handle = e["handle"].GetString();
    for (const auto& m : e.GetObject()) {
        const std::string name = m.name.GetString();
        if (name == "attributes" && m.value.IsArray()) {
            std::string handles;
            for (const auto& a : m.value.GetArray()) {
                addEntity(a, out);
                handles += (a.HasMember("handle") && a["handle"].IsString() ? a["handle"].GetString() : "?");
                handles += ' ';
            }
            // Kept as one string such as "2A 2B ", so an attribute added, removed or moved shows
            // as a change of the parent, while a change inside an attribute shows only under the
            // attribute's own handle.
            state.fields["attributes"] = handles;  // which, in which order
            continue;
        }
        state.fields[name] = valueOf(m.value);
    }
    if (out.entities.count(state.handle))
        ADD_FAILURE() << "the saved drawing has two entities with handle " << state.handle;
    // A duplicate replaces the earlier entry. The move only takes place in the assignment, after
    // state.handle has served as the key.
    out.entities[state.handle] = std::move(state);
}

// The handles of a list of entities, in order, each added as an entity of its own.
std::string addEntities(const rapidjson::Value& list, DrawingState& out)
{
    std::string handles;
    for (const auto& e : list.GetArray()) {
        addEntity(e, out);
        handles += (e.HasMember("handle") && e["handle"].IsString() ? e["handle"].GetString() : "?");
        handles += ' ';
    }
    return handles;
}

// Stricter than ==: 0.0 and -0.0 differ here, and so do 0.3 and 0.1 + 0.2, whose last bits are not
// the same.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool sameValue(const FieldValue& a, const FieldValue& b)
{
    // std::get below throws if b holds another type than a, so this test has to come first.
    if (a.index() != b.index())
        return false;
    if (const double* x = std::get_if<double>(&a))
        return sameBits(*x, std::get<double>(b));
    if (const auto* xs = std::get_if<std::vector<double>>(&a)) {
        const auto& ys = std::get<std::vector<double>>(b);
        // The sizes are compared first because std::equal reads as many elements of ys as xs has.
        return xs->size() == ys.size() && std::equal(xs->begin(), xs->end(), ys.begin(), sameBits);
    }
    // Only bool and string get this far; for numbers the variant's own == would treat 0.0 and -0.0
    // as equal.
    return a == b;
}

void printNumber(std::ostream& os, double x)
{
    char text[32];
    // Seventeen significant digits tell any two different finite doubles apart, so 0.1 prints as
    // 0.10000000000000001. The longest result, with sign and exponent, is 24 characters and fits
    // the buffer.
    std::snprintf(text, sizeof text, "%.17g", x);
    os << text;
}

void print(std::ostream& os, const FieldValue& v)
{
    if (const double* x = std::get_if<double>(&v))
        printNumber(os, *x);
    else if (const bool* b = std::get_if<bool>(&v))
        os << (*b ? "true" : "false");
    else if (const auto* s = std::get_if<std::string>(&v))
        os << '"' << *s << '"';
    else {
        const auto& xs = std::get<std::vector<double>>(v);
        os << '(';
        for (std::size_t i = 0; i < xs.size(); ++i) {
            os << (i ? "," : "");
            printNumber(os, xs[i]);
        }
        os << ')';
    }
}

// The fields of a and b, each once.
std::vector<std::string> fieldsOf(const EntityState& a, const EntityState& b)
{
    // The names of a come first, in map order, then those only b has: {height, position} and
    // {height, rotation} give height, position, rotation.
    std::vector<std::string> names;
    for (const auto& [name, value] : a.fields)
        names.push_back(name);
    for (const auto& [name, value] : b.fields)
        if (!a.fields.count(name))
            names.push_back(name);
    return names;
}

// The variables of the session (kept in no drawing) a command could leave changed.
const wchar_t* const kSessionSysvars[] = {L"CMDECHO", L"DYNMODE", L"ERRNO", L"PICKBOX", L"CMDACTIVE"};

}  // namespace

std::string EntityState::type() const
{
    auto it = fields.find("type");
    return it != fields.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second) : "";
}

// Numbers are stored as double, so the mode is cast back to int; a field of another type counts as
// absent.
int EntityState::mode(const char* field) const
{
    auto it = fields.find(field);
    return it != fields.end() && std::holds_alternative<double>(it->second) ? static_cast<int>(std::get<double>(it->second)) : 0;
}

// Works on the saved text parsed back, not on the live objects, so a change counts only if the
// save writes it. A failure is recorded without stopping the test, and the caller then gets a
// state with no entities and no tables.
DrawingState drawingState(const qvsim::Database& db)
{
    DrawingState state;
    std::string json, error;
    if (!qvsim::saveDrawingString(db, json, error)) {
        ADD_FAILURE() << "the drawing cannot be saved: " << error;
        return state;
    }
    rapidjson::Document doc;
    // RapidJSON's default number parsing may be off in the last bits; full precision rounds
    // correctly, which the bitwise comparison depends on.
    doc.Parse<rapidjson::kParseFullPrecisionFlag>(json.c_str(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        ADD_FAILURE() << "the saved drawing does not read back as JSON";
        return state;
    }
    for (auto& m : doc.GetObject()) {
        const std::string name = m.name.GetString();
        if (name == "entities" && m.value.IsArray()) {
            state.tables["entity order"] = addEntities(m.value, state);
        } else if (name == "blocks" && m.value.IsArray()) {
            for (auto& b : m.value.GetArray())
                if (b.IsObject() && b.HasMember("entities") && b["entities"].IsArray()) {
                    // The entities have to be read before SetString replaces their array with the
                    // handles. After that, the text of "blocks" changes when a block gains, loses
                    // or reorders entities, but not when a field of one changes. The allocator
                    // makes the document copy the string, which ends with this scope.
                    const std::string handles = addEntities(b["entities"], state);
                    b["entities"].SetString(handles.c_str(), static_cast<rapidjson::SizeType>(handles.size()),
                                            doc.GetAllocator());
                }
            state.tables[name] = jsonText(m.value);
        } else {
            state.tables[name] = jsonText(m.value);
        }
    }
    std::wstring session;
    for (const wchar_t* name : kSessionSysvars) {
        std::wstring value;
        qvsim::sysvarAsText(name, value);
        session += std::wstring(name) + L"=" + value + L" ";
    }
    // Stored as one more table, so tableDifferences covers the session without a case of its own.
    state.tables["session sysvars"] = qvsim::toUtf8(session);
    return state;
}

bool sameState(const EntityState& a, const EntityState& b)
{
    for (const std::string& name : fieldsOf(a, b)) {
        auto x = a.fields.find(name);
        auto y = b.fields.find(name);
        // A field present on one side only counts as a difference, whatever its value.
        if (x == a.fields.end() || y == b.fields.end() || !sameValue(x->second, y->second))
            return false;
    }
    return true;
}

std::string describeDifference(const EntityState& a, const EntityState& b)
{
    std::ostringstream os;
    for (const std::string& name : fieldsOf(a, b)) {
        auto x = a.fields.find(name);
        auto y = b.fields.find(name);
        if (x != a.fields.end() && y != b.fields.end() && sameValue(x->second, y->second))
            continue;
        os << name << ' ';
        if (x != a.fields.end())
            print(os, x->second);
        else
            os << "(none)";
        os << " vs ";
        if (y != b.fields.end())
            print(os, y->second);
        else
            os << "(none)";
        os << "; ";
    }
    return os.str();
}

// Entities are compared by handle alone here, so one whose fields changed goes unmentioned;
// drawingDifferences adds those.
std::vector<std::string> tableDifferences(const DrawingState& actual, const DrawingState& expected)
{
    std::vector<std::string> out;
    for (const auto& [handle, e] : actual.entities)
        if (!expected.entities.count(handle))
            out.push_back("entity " + handle + " was added: " + (std::ostringstream() << e).str());
    for (const auto& [handle, e] : expected.entities)
        if (!actual.entities.count(handle))
            out.push_back("entity " + handle + " is gone");
    for (const auto& [name, text] : expected.tables) {
        auto it = actual.tables.find(name);
        if (it == actual.tables.end())
            out.push_back(name + " is gone");
        else if (it->second != text)
            out.push_back(name + " changed: " + it->second + " vs " + text);
    }
    for (const auto& [name, text] : actual.tables)
        if (!expected.tables.count(name))
            out.push_back(name + " was added: " + text);
    return out;
}

std::vector<std::string> drawingDifferences(const DrawingState& actual, const DrawingState& expected)
{
    std::vector<std::string> out = tableDifferences(actual, expected);
    for (const auto& [handle, e] : expected.entities) {
        auto it = actual.entities.find(handle);
        // Handles found in only one drawing are already in the list from tableDifferences.
        if (it != actual.entities.end() && !sameState(it->second, e))
            out.push_back("entity " + handle + ": " + describeDifference(it->second, e));
    }
    return out;
}

std::ostream& operator<<(std::ostream& os, const EntityState& e)
{
    os << e.type() << ' ' << e.handle << " {";
    bool first = true;
    for (const auto& [name, value] : e.fields) {
        // Both are already printed ahead of the brace. Skipping them leaves first untouched, so no
        // comma precedes the first field shown.
        if (name == "type" || name == "handle")
            continue;
        os << (first ? "" : ", ") << name << ' ';
        print(os, value);
        first = false;
    }
    return os << '}';
}

}  // namespace faults_test
