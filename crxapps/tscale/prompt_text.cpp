// Resource strings and numbers as text, bounded.
#include "crxapps/tscale/prompt_text.h"

#include <iterator>

#include "crxapps/tscale/module_state.h"
#include "host/qvdb.h"
#include "host/qvresbuf.h"
#include "platform/win32/wformat.h"

namespace {
// Room for any format string of the table; longer ones are cut like any other text.
constexpr std::size_t kFormatBufferSize = 1024;
}  // namespace

void loadText(unsigned id, wchar_t* buffer, std::size_t size)
{
    loadResString(id, buffer, static_cast<int>(size));
}

bool numberText(double value, int unit, int precision, wchar_t* text, std::size_t size)
{
    return qvdbRToS(value, unit, precision, text, size) == ResultNormal;
}

void formatResource(unsigned id, const wchar_t* argument, wchar_t* text, std::size_t size)
{
    wchar_t format[kFormatBufferSize] = L"";
    loadText(id, format, std::size(format));
    qvwin::formatBounded(text, size, format, argument);
}
