// UTF-8 to and from wide strings (UTF-32 or UTF-16, as wide as wchar_t), done here rather
// than by the C library, whose conversions depend on the process's locale.
//
// Errors: the strict forms answer false on malformed input (overlong or truncated
// sequences, surrogates, code points past U+10FFFF) and leave `out` unspecified.
#pragma once

#include <string>
#include <string_view>

namespace qvwin {

bool decodeUtf8(std::string_view utf8, std::wstring& out);
// Malformed sequences become U+FFFD.
std::wstring decodeUtf8Lenient(std::string_view utf8);
bool encodeUtf8(std::wstring_view wide, std::string& out);

}  // namespace qvwin
