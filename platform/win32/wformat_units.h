// The formatter's core with the cut rule named by the caller: formatWide uses the rule of
// this platform's wchar_t; tests name the UTF-16 rule to check it where wchar_t is UTF-32.
#pragma once

#include <cstddef>

#include "platform/win32/wformat.h"

namespace qvwin::detail {

enum class WideUnits {
    Utf32,  // every wchar_t is a whole character
    Utf16,  // a character may be a surrogate pair, which is never cut in half
};

constexpr WideUnits kPlatformUnits = sizeof(wchar_t) == 2 ? WideUnits::Utf16 : WideUnits::Utf32;

// formatWide with the given cut rule; same contract.
int formatWideUnits(wchar_t* buffer, std::size_t size, const wchar_t* format, const FormatArg* args,
                    std::size_t argCount, WideUnits units);

}  // namespace qvwin::detail
