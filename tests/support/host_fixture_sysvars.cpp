// Setting system variables from tests through the host interface (kept apart so tests
// that set none need no command line).
#include "host/qved.h"
#include "tests/support/host_fixture.h"

namespace qvtest {

void HostFixture::setSysvar(const wchar_t* name, double value)
{
    resbuf rb{};
    rb.restype = TypeReal;
    rb.resval.rreal = value;
    EXPECT_EQ(qvedSetVar(name, &rb), ResultNormal) << "setting a system variable was refused";
}

void HostFixture::setSysvar(const wchar_t* name, int value)
{
    resbuf rb{};
    rb.restype = TypeShort;
    rb.resval.rint = static_cast<short>(value);
    EXPECT_EQ(qvedSetVar(name, &rb), ResultNormal) << "setting a system variable was refused";
}

void HostFixture::setSysvar(const wchar_t* name, const wchar_t* value)
{
    resbuf rb{};
    rb.restype = TypeString;
    rb.resval.rstring = const_cast<wchar_t*>(value);
    EXPECT_EQ(qvedSetVar(name, &rb), ResultNormal) << "setting a system variable was refused";
}

}  // namespace qvtest
