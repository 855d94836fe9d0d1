// The libraries and resource files this copy of the Windows layer has loaded, by handle.
//
// Errors: lookups of a handle this copy did not load answer false.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/win32.h"

namespace qvwin::detail {

// Copies string `id` of resource library `handle` into `text`; false for an unknown
// handle (`found` false for an id missing from a known library).
bool findResourceString(HMODULE handle, std::uint16_t id, std::wstring& text, bool& found);

}  // namespace qvwin::detail
