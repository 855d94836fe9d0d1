// UTF-8 <-> wide conversions at the host's edges (terminal, files, fonts): the project's
// one codec (platform/win32/utf8.h), lenient both ways, so nothing read is refused here.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/utf8.h"

namespace qvsim {

// Lone surrogates and values past U+10FFFF become U+FFFD.
inline std::string toUtf8(std::wstring_view text) { return qvwin::encodeUtf8Lenient(text); }
// Each byte that starts no valid sequence becomes one U+FFFD.
inline std::wstring fromUtf8(std::string_view text) { return qvwin::decodeUtf8Lenient(text); }

}  // namespace qvsim
