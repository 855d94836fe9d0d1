// Entity states from a drawing's saved JSON, and their comparison with a tolerance.
#include "drawing_state.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <sstream>

#include "hostsim/files/drawing_file.h"

namespace faults_test {

namespace {

FieldValue valueOf(const rapidjson::Value& v)
{
    if (v.IsNumber())
        return v.GetDouble();
    if (v.IsBool())
        return v.GetBool();
    if (v.IsString())
        return std::string(v.GetString(), v.GetStringLength());
    std::vector<double> numbers;
    if (v.IsArray())
        for (const auto& item : v.GetArray())
            numbers.push_back(item.IsNumber() ? item.GetDouble() : NAN);
    return numbers;
}

void addEntity(const rapidjson::Value& e, DrawingState& out)
{
    EntityState state;
    if (e.HasMember("handle") && e["handle"].IsString())
        state.handle = e["handle"].GetString();
    for (const auto& m : e.GetObject()) {
        const std::string name = m.name.GetString();
        if (name == "attributes" && m.value.IsArray()) {
            for (const auto& a : m.value.GetArray())
                addEntity(a, out);
            continue;
        }
        state.fields[name] = valueOf(m.value);
    }
    out[state.handle] = std::move(state);
}

bool closeNumbers(double a, double b, double tolerance)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

bool sameValue(const FieldValue& a, const FieldValue& b, double tolerance)
{
    if (a.index() != b.index())
        return false;
    if (const double* x = std::get_if<double>(&a))
        return closeNumbers(*x, std::get<double>(b), tolerance);
    if (const auto* xs = std::get_if<std::vector<double>>(&a)) {
        const auto& ys = std::get<std::vector<double>>(b);
        if (xs->size() != ys.size())
            return false;
        for (std::size_t i = 0; i < xs->size(); ++i)
            if (!closeNumbers((*xs)[i], ys[i], tolerance))
                return false;
        return true;
    }
    return a == b;
}

bool leftBaseline(const EntityState& e)
{
    return e.fields.count("horizontalMode") && e.mode("horizontalMode") == 0 && e.mode("verticalMode") == 0;
}

void print(std::ostream& os, const FieldValue& v)
{
    if (const double* x = std::get_if<double>(&v))
        os << *x;
    else if (const bool* b = std::get_if<bool>(&v))
        os << (*b ? "true" : "false");
    else if (const auto* s = std::get_if<std::string>(&v))
        os << '"' << *s << '"';
    else {
        const auto& xs = std::get<std::vector<double>>(v);
        os << '(';
        for (std::size_t i = 0; i < xs.size(); ++i)
            os << (i ? "," : "") << xs[i];
        os << ')';
    }
}

// The fields of a and b that count, each once.
std::vector<std::string> fieldsCompared(const EntityState& a, const EntityState& b)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : a.fields)
        names.push_back(name);
    for (const auto& [name, value] : b.fields)
        if (!a.fields.count(name))
            names.push_back(name);
    if (leftBaseline(a) && leftBaseline(b))
        std::erase(names, "alignmentPoint");
    return names;
}

}  // namespace

std::string EntityState::type() const
{
    auto it = fields.find("type");
    return it != fields.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second) : "";
}

int EntityState::mode(const char* field) const
{
    auto it = fields.find(field);
    return it != fields.end() && std::holds_alternative<double>(it->second) ? static_cast<int>(std::get<double>(it->second)) : 0;
}

DrawingState drawingState(const qvsim::Database& db)
{
    DrawingState state;
    std::string json, error;
    if (!qvsim::saveDrawingString(db, json, error)) {
        ADD_FAILURE() << "the drawing cannot be saved: " << error;
        return state;
    }
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        ADD_FAILURE() << "the saved drawing does not read back as JSON";
        return state;
    }
    if (doc.HasMember("entities") && doc["entities"].IsArray())
        for (const auto& e : doc["entities"].GetArray())
            addEntity(e, state);
    if (doc.HasMember("blocks") && doc["blocks"].IsArray())
        for (const auto& b : doc["blocks"].GetArray())
            if (b.HasMember("entities") && b["entities"].IsArray())
                for (const auto& e : b["entities"].GetArray())
                    addEntity(e, state);
    return state;
}

bool sameState(const EntityState& a, const EntityState& b, double tolerance)
{
    for (const std::string& name : fieldsCompared(a, b)) {
        auto x = a.fields.find(name);
        auto y = b.fields.find(name);
        if (x == a.fields.end() || y == b.fields.end() || !sameValue(x->second, y->second, tolerance))
            return false;
    }
    return true;
}

std::string describeDifference(const EntityState& a, const EntityState& b, double tolerance)
{
    std::ostringstream os;
    for (const std::string& name : fieldsCompared(a, b)) {
        auto x = a.fields.find(name);
        auto y = b.fields.find(name);
        if (x != a.fields.end() && y != b.fields.end() && sameValue(x->second, y->second, tolerance))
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

std::ostream& operator<<(std::ostream& os, const EntityState& e)
{
    os << e.type() << ' ' << e.handle << " {";
    bool first = true;
    for (const auto& [name, value] : e.fields) {
        if (name == "type" || name == "handle")
            continue;
        os << (first ? "" : ", ") << name << ' ';
        print(os, value);
        first = false;
    }
    return os << '}';
}

}  // namespace faults_test
