// The host's printf-style formatter for wide format strings, as the command line uses it.
//
// Conversions: %s wide string (on every platform, as the module's format strings
// expect), %ls wide, %hs and %S narrow (UTF-8), %c (wide character), %hc narrow,
// %d %i %u %x %X %o with h/l/ll/z/j/t sizes, %f %F %e %E %g %G %a %A, %p, %%, flags
// "-+ #0", width and precision (also "*"). A null string prints "(null)"; an unknown
// conversion prints as written. Error contract: never fails; width and precision are
// capped at kMaxFieldWidth and the result at kMaxFormattedLength characters (cut).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace qvsim {

constexpr int kMaxFieldWidth = 4096;
constexpr std::size_t kMaxFormattedLength = 1 << 16;

std::wstring formatWide(const wchar_t* format, va_list args);

}  // namespace qvsim
