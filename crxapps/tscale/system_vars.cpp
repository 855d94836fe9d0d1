// Reading and writing the host's system variables as numbers.
#include "crxapps/tscale/system_vars.h"

#include <cmath>
#include <cstring>

#include "host/qved.h"

namespace {

// One read of a variable; owns the string the host may have allocated for it.
struct VarValue {
    resbuf node{};
    int result = ResultError;

    explicit VarValue(const wchar_t* name) { result = qvedGetVar(name, &node); }
    ~VarValue()
    {
        if (result == ResultNormal && node.restype == TypeString)
            delete[] node.resval.rstring;
    }
    VarValue(const VarValue&) = delete;
    VarValue& operator=(const VarValue&) = delete;

    bool ok() const { return result == ResultNormal; }
};

}  // namespace

bool readIntegerVar(const wchar_t* name, int& value)
{
    VarValue v(name);
    if (!v.ok())
        return false;
    switch (v.node.restype) {
    case TypeReal: {
        const double d = std::trunc(v.node.resval.rreal);
        // A real beyond the integers' range (or not a number) has no integer value.
        if (!(d >= -2147483648.0 && d <= 2147483647.0))
            return false;
        value = static_cast<int>(d);
        return true;
    }
    case TypeShort:
        value = v.node.resval.rint;
        return true;
    case TypeLong:
        value = v.node.resval.rlong;
        return true;
    default:
        return false;
    }
}

bool readRealVar(const wchar_t* name, double& value)
{
    VarValue v(name);
    if (!v.ok())
        return false;
    switch (v.node.restype) {
    case TypeReal:
        value = v.node.resval.rreal;
        return true;
    case TypeShort:
        value = v.node.resval.rint;
        return true;
    case TypeLong:
        value = v.node.resval.rlong;
        return true;
    default:
        return false;
    }
}

bool readShortStorageVar(const wchar_t* name, short& value)
{
    VarValue v(name);
    if (!v.ok())
        return false;
    // The first bytes of the value, read as the 16-bit member (a copy, not a type pun).
    std::memcpy(&value, &v.node.resval, sizeof value);
    return true;
}

int writeShortVar(const wchar_t* name, short value)
{
    resbuf node{};
    node.restype = TypeShort;
    node.resval.rint = value;
    return qvedSetVar(name, &node);
}
