// The system variable table, qvedGetVar and qvedSetVar, and SETVAR's text form.
#include "hostsim/cmdline/sysvars.h"

#include <cmath>
#include <cstdint>
#include <cwctype>
#include <limits>
#include <map>
#include <sstream>

#include "host/qved.h"
#include "hostsim/docs/documents.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/parse_input.h"
#include "hostsim/db/database.h"
#include "hostsim/db/undo.h"
#include "hostsim/faults/faults.h"
#include "hostsim/base/text.h"

namespace qvsim {

namespace {

// Serves named system variables to a C-style interface and to a text form. Both look the name up
// in one fixed table, then read through valueOf or write through store. A variable's Where decides
// its home: a process-wide session map, the current drawing's own map, or a value worked out at
// each read. An entry missing from either map reads as the table's initial value, so resetting the
// session is mostly a matter of emptying its map. Drawing variables need a current drawing to be
// written, but not to be read.
enum class Where { Session, Drawing, Computed };

// The initial value must hold the alternative that matches type: double for TypeReal, int64 for
// TypeShort, wstring for TypeString. Readers call std::get on it unchecked, and a mismatch would
// throw. The limits are applied to numeric variables only, when they are written.
struct VarDef {
    const wchar_t* name;
    short type;  // TypeReal, TypeShort or TypeString
    Where where;
    bool readOnly;
    double minimum;
    double maximum;
    bool minimumExclusive;
    SysvarValue initial;
};

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// Names must be in upper case, since findVar compares them exactly with an upper-cased key. A new
// Computed row also needs its own branch in valueOf, or it reads as its initial value for ever.
// CANNOSCALE is Computed yet writable: store passes it on to the drawing's annotation scale.
const VarDef kVars[] = {
    {L"TEXTSIZE", TypeReal, Where::Drawing, false, 0.0, kNoLimit, true, 2.5},
    {L"LUNITS", TypeShort, Where::Drawing, false, 1, 5, false, std::int64_t{2}},
    {L"LUPREC", TypeShort, Where::Drawing, false, 0, 8, false, std::int64_t{4}},
    {L"CMDECHO", TypeShort, Where::Session, false, 0, 1, false, std::int64_t{1}},
    {L"DYNMODE", TypeShort, Where::Session, false, -3, 3, false, std::int64_t{0}},
    {L"ERRNO", TypeShort, Where::Session, false, -32768, 32767, false, std::int64_t{0}},
    {L"PICKBOX", TypeReal, Where::Session, false, 0.0, kNoLimit, true, 0.1},
    // Megabytes of undo history one drawing may hold; 0 keeps none (hostsim/db/undo.h).
    {L"UNDOMEMORY", TypeShort, Where::Session, false, 0, 32767, false, std::int64_t{256}},
    {L"CMDACTIVE", TypeShort, Where::Computed, true, 0, 0, false, std::int64_t{0}},
    {L"CANNOSCALE", TypeString, Where::Computed, false, 0, 0, false, std::wstring(L"1:1")},
    {L"CANNOSCALEVALUE", TypeReal, Where::Computed, true, 0, 0, false, 1.0},
    {L"DWGNAME", TypeString, Where::Computed, true, 0, 0, false, std::wstring()},
};

struct CommandState {
    bool active = false;
    bool programCall = false;
};

CommandState& commandState()
{
    static CommandState s;
    return s;
}

// Keys are the table's upper-case spellings, so lookups here need no case folding.
std::map<std::wstring, SysvarValue>& sessionValues()
{
    static std::map<std::wstring, SysvarValue> values;
    return values;
}

// The result points into the static table, so it stays valid for the whole run; null means the
// name is unknown.
const VarDef* findVar(std::wstring_view name)
{
    const std::wstring key = upper(name);
    for (const VarDef& v : kVars)
        if (key == v.name)
            return &v;
    return nullptr;
}

// A stored value in the variable's own representation; a value of another type (a
// drawing file written by hand) reads as the default.
SysvarValue normalised(const VarDef& def, const SysvarValue& stored)
{
    if (def.type == TypeReal) {
        if (const double* d = std::get_if<double>(&stored))
            return *d;
        if (const std::int64_t* i = std::get_if<std::int64_t>(&stored))
            return static_cast<double>(*i);
    } else if (def.type == TypeShort) {
        if (const std::int64_t* i = std::get_if<std::int64_t>(&stored))
            return *i;
        // A whole real is taken as an integer, so 3.0 reads as 3, while 2.5 falls through to the
        // default.
        if (const double* d = std::get_if<double>(&stored); d && std::isfinite(*d) && *d == std::trunc(*d))
            return static_cast<std::int64_t>(*d);
    } else if (std::holds_alternative<std::wstring>(stored)) {
        return stored;
    }
    return def.initial;
}

// The drawing map's entry, found whatever the case of its key.
const SysvarValue* drawingEntry(const Database& db, const VarDef& def)
{
    // The exact key is tried first, as store writes it that way; the scan is for entries spelled
    // otherwise, such as "textsize".
    if (auto it = db.sysvars.find(def.name); it != db.sysvars.end())
        return &it->second;
    for (const auto& [key, value] : db.sysvars)
        if (upper(key) == def.name)
            return &value;
    return nullptr;
}

// The result always holds the alternative that fits def.type, which is what lets callers use
// std::get without a check.
SysvarValue valueOf(const VarDef& def)
{
    const Database* db = currentDatabase();
    switch (def.where) {
    case Where::Session: {
        auto it = sessionValues().find(def.name);
        return it == sessionValues().end() ? def.initial : normalised(def, it->second);
    }
    case Where::Drawing: {
        const SysvarValue* v = db ? drawingEntry(*db, def) : nullptr;
        return v ? normalised(def, *v) : def.initial;
    }
    case Where::Computed:
        break;
    }
    const std::wstring name = def.name;
    if (name == L"CMDACTIVE") {
        // The bits add up: a program call active while input comes from a script gives 1 + 4 + 32
        // = 37. The program-call flag counts only while a command is active.
        std::int64_t bits = 0;
        if (commandState().active)
            bits |= 1;
        if (inputFromScript())
            bits |= 4;
        if (commandState().active && commandState().programCall)
            bits |= 0x20;
        return bits;
    }
    if (name == L"CANNOSCALE")
        return db ? db->annotationScale().name : def.initial;
    if (name == L"CANNOSCALEVALUE") {
        // A zero drawing part would divide by zero, so it reads as the default. A scale of 1:50
        // gives 1 / 50 = 0.02.
        if (!db || db->annotationScale().drawing == 0.0)
            return def.initial;
        return db->annotationScale().paper / db->annotationScale().drawing;
    }
    if (name == L"DWGNAME") {
        const Document* doc = currentDocument();
        return doc ? std::wstring(doc->fileName()) : std::wstring();
    }
    return def.initial;
}

enum class SetResult { Ok, Unknown, ReadOnly, WrongType, OutOfRange, NoDrawing };

bool inRange(const VarDef& def, double v)
{
    // Needed because the upper limit may itself be infinity, which an infinite value would pass.
    if (!std::isfinite(v))
        return false;
    // With an exclusive minimum the bound itself is refused: 0 is out of range for PICKBOX but
    // allowed for LUPREC.
    if (def.minimumExclusive ? v <= def.minimum : v < def.minimum)
        return false;
    return v <= def.maximum;
}

// "1:50" (or "1/50") with both numbers above zero.
bool parseScale(std::wstring_view text, double& paper, double& drawing)
{
    // Splits at the first separator only. The outputs may already be written when this returns
    // false, so use them only on success.
    const auto sep = text.find_first_of(L":/=");
    if (sep == std::wstring_view::npos)
        return false;
    return parseNumber(text.substr(0, sep), paper) && parseNumber(text.substr(sep + 1), drawing) &&
           paper > 0.0 && drawing > 0.0;
}

// Checks run in a fixed order: read-only, type, range, then the drawing. A bad number is therefore
// reported as out of range even with no drawing open.
SetResult store(const VarDef& def, const SysvarValue& value)
{
    if (def.readOnly)
        return SetResult::ReadOnly;
    if (def.type == TypeReal || def.type == TypeShort) {
        double v = 0.0;
        if (const double* d = std::get_if<double>(&value)) {
            // Even a whole real such as 2.0 is refused for an integer variable, while an integer
            // given to a real variable is widened.
            if (def.type == TypeShort)
                return SetResult::WrongType;
            v = *d;
        } else if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
            v = static_cast<double>(*i);
        } else {
            return SetResult::WrongType;
        }
        // The integer rows' limits all lie within -32768 to 32767, so a value accepted here
        // survives the narrowing to short in qvedGetVar.
        if (!inRange(def, v))
            return SetResult::OutOfRange;
        // The number goes straight into its slot: copying a variant made here has GCC
        // warn that the string it never holds may be used uninitialised.
        auto put = [&](SysvarValue& slot) {
            if (def.type == TypeReal)
                slot = v;
            else
                slot = static_cast<std::int64_t>(v);
        };
        if (def.where == Where::Session) {
            put(sessionValues()[def.name]);
            // The undo store keeps its own limit in bytes, so it must be told of each change. The
            // shift turns megabytes into bytes: 256 becomes 268435456.
            if (std::wstring_view(def.name) == L"UNDOMEMORY")
                setUndoMemoryLimit(static_cast<std::size_t>(v) << 20);
            return SetResult::Ok;
        }
        Database* db = currentDatabase();
        if (!db)
            return SetResult::NoDrawing;
        // One entry per variable, under its upper-case name.
        for (auto it = db->sysvars.begin(); it != db->sysvars.end();)
            it = upper(it->first) == def.name ? db->sysvars.erase(it) : std::next(it);
        // Must follow the erasing loop, which would remove this entry too, as its key matches.
        put(db->sysvars[def.name]);
        return SetResult::Ok;
    }
    const std::wstring* text = std::get_if<std::wstring>(&value);
    if (!text)
        return SetResult::WrongType;
    if (std::wstring(def.name) == L"CANNOSCALE") {
        Database* db = currentDatabase();
        if (!db)
            return SetResult::NoDrawing;
        double paper = 0.0, drawing = 0.0;
        if (!parseScale(*text, paper, drawing))
            return SetResult::OutOfRange;
        // The text is kept as given, so a scale set as "1/50" reads back as "1/50", while
        // CANNOSCALEVALUE is worked out from the two numbers.
        db->annotationScale() = AnnotationScale{*text, paper, drawing};
        return SetResult::Ok;
    }
    return SetResult::ReadOnly;
}

std::wstring rangeText(const VarDef& def)
{
    if (def.type == TypeShort) {
        std::wostringstream o;
        o << L"an integer from " << static_cast<long long>(def.minimum) << L" to "
          << static_cast<long long>(def.maximum);
        return o.str();
    }
    // The fixed wording holds because both writable real variables have an exclusive minimum of 0
    // and no upper limit; a row with other limits needs its own text.
    if (def.type == TypeReal)
        return L"a number greater than 0";
    return L"a scale paper:drawing such as 1:50";
}

}  // namespace

void setCommandActive(bool active) { commandState().active = active; }
void setProgramCall(bool programCall) { commandState().programCall = programCall; }

// Writes the map directly, with none of store's checks. The key must match the table's spelling
// for valueOf to find it.
void setErrno(int value) { sessionValues()[L"ERRNO"] = static_cast<std::int64_t>(value); }

int errnoValue() { return static_cast<int>(std::get<std::int64_t>(valueOf(*findVar(L"ERRNO")))); }

double pickAperture() { return std::get<double>(valueOf(*findVar(L"PICKBOX"))); }

int linearUnits() { return static_cast<int>(std::get<std::int64_t>(valueOf(*findVar(L"LUNITS")))); }

int linearPrecision() { return static_cast<int>(std::get<std::int64_t>(valueOf(*findVar(L"LUPREC")))); }

void resetSessionSysvars()
{
    sessionValues().clear();
    // Emptying the map doesn't reach the undo store's limit, so it is put back separately.
    setUndoMemoryLimit(static_cast<std::size_t>(std::get<std::int64_t>(findVar(L"UNDOMEMORY")->initial)) << 20);
    commandState() = CommandState{};
}

bool sysvarAsText(std::wstring_view name, std::wstring& text)
{
    const VarDef* def = findVar(name);
    if (!def)
        return false;
    const SysvarValue v = valueOf(*def);
    if (const double* d = std::get_if<double>(&v)) {
        std::wostringstream o;
        // The stream's default of 6 digits would show 1234.5678 as 1234.57.
        o.precision(15);
        o << *d;
        text = o.str();
    } else if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) {
        text = std::to_wstring(*i);
    } else {
        text = std::get<std::wstring>(v);
    }
    return true;
}

bool setSysvarFromText(std::wstring_view name, std::wstring_view textIn, std::wstring& error)
{
    const VarDef* def = findVar(name);
    if (!def) {
        error = L"Unknown system variable \"" + upper(name) + L"\".";
        return false;
    }
    std::wstring_view text = textIn;
    // The length test stops a lone quote from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
        text = text.substr(1, text.size() - 2);
    SysvarValue value;
    bool readable = true;
    if (def->type == TypeReal) {
        double v = 0.0;
        readable = parseDistance(text, v);
        value = v;
    } else if (def->type == TypeShort) {
        double v = 0.0;
        // The bound keeps the cast to an integer defined; the variable's own range is left to
        // store. The value must become an integer here, since store refuses a real for these
        // variables.
        readable = parseNumber(text, v) && v == std::trunc(v) && std::fabs(v) < 1e9;
        value = readable ? static_cast<std::int64_t>(v) : std::int64_t{0};  // no cast of what no integer holds
    } else {
        value = std::wstring(text);
    }
    // Unreadable text shares the out-of-range message: "abc" for LUNITS gives "LUNITS requires an
    // integer from 1 to 5."
    const SetResult r = readable ? store(*def, value) : SetResult::OutOfRange;
    switch (r) {
    case SetResult::Ok:
        return true;
    case SetResult::ReadOnly:
        error = std::wstring(def->name) + L" is read-only.";
        break;
    case SetResult::NoDrawing:
        error = L"No drawing is open: " + std::wstring(def->name) + L" is kept in the drawing.";
        break;
    default:
        error = std::wstring(def->name) + L" requires " + rangeText(*def) + L".";
        break;
    }
    return false;
}

}  // namespace qvsim

// On ResultError the caller's buffer is left untouched, as nothing is written until the variable
// is found.
int qvedGetVar(const wchar_t* name, resbuf* value)
{
    if (qvsim::faultHit(qvsim::Fault::GetVar))
        return ResultError;
    if (!name || !value)
        return ResultError;
    const qvsim::VarDef* def = qvsim::findVar(name);
    if (!def)
        return ResultError;
    const qvsim::SysvarValue v = qvsim::valueOf(*def);
    value->restype = def->type;
    if (def->type == TypeReal) {
        value->resval.rreal = std::get<double>(v);
    } else if (def->type == TypeShort) {
        value->resval.rint = static_cast<short>(std::get<std::int64_t>(v));
    } else {
        const std::wstring& s = std::get<std::wstring>(v);
        // Each call hands the caller a new array made with new[]. copy() adds no terminator, so it
        // is written by hand; an empty string still yields a one-character array.
        wchar_t* copy = new wchar_t[s.size() + 1];
        s.copy(copy, s.size());
        copy[s.size()] = L'\0';
        value->resval.rstring = copy;
    }
    return ResultNormal;
}

int qvedSetVar(const wchar_t* name, const resbuf* value)
{
    if (qvsim::faultHit(qvsim::Fault::SetVar))
        return ResultError;
    if (!name || !value)
        return ResultError;
    const qvsim::VarDef* def = qvsim::findVar(name);
    if (!def)
        return ResultError;
    qvsim::SysvarValue v;
    // restype tells which union member is valid to read. Short and long both widen to int64, so a
    // long 5 can set a short variable, subject to its range.
    switch (value->restype) {
    case TypeReal: v = value->resval.rreal; break;
    case TypeShort: v = static_cast<std::int64_t>(value->resval.rint); break;
    case TypeLong: v = static_cast<std::int64_t>(value->resval.rlong); break;
    case TypeString:
        // Building a wstring from a null pointer is undefined, so null is refused first.
        if (!value->resval.rstring)
            return ResultError;
        v = std::wstring(value->resval.rstring);
        break;
    default: return ResultError;
    }
    // Every reason for refusal becomes the same ResultError; only setSysvarFromText tells them
    // apart.
    return qvsim::store(*def, v) == qvsim::SetResult::Ok ? ResultNormal : ResultError;
}
