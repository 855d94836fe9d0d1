// A bounded wide formatter with Windows semantics for %s: it takes a wide string.
//
// Conversions: %s (wide string), %d %i %u %x %X (integers), %c (wide char), %%.
// Flags, width and precision are honoured for these. A conversion for which no
// argument was given is written literally. The result is cut to `size` - 1
// characters and always terminated; it never writes past `size`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qvwin {

using FormatArg = std::variant<const wchar_t*, std::int64_t, std::uint64_t, wchar_t>;

// Formats into `buffer` of `size` wide characters; answers the characters written,
// without the terminator.
int formatWide(wchar_t* buffer, std::size_t size, const wchar_t* format,
               const FormatArg* args, std::size_t argCount);

template <class... Args>
int formatBounded(wchar_t* buffer, std::size_t size, const wchar_t* format, const Args&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg(std::int64_t{0})};
    return formatWide(buffer, size, format, list, sizeof...(Args));
}

}  // namespace qvwin
