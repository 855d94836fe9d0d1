// Small text helpers the host's commands and prompts share.
#pragma once

#include <cstddef>
#include <cwctype>
#include <string>
#include <string_view>

namespace qvsim {

// Upper case, character by character (names and keywords compare this way).
inline std::wstring upper(std::wstring_view s)
{
    std::wstring out(s);
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
    return out;
}

// Without the blanks (spaces, tabs, line ends, form feeds) at either end.
inline std::wstring trim(std::wstring_view s)
{
    constexpr std::wstring_view kBlanks = L" \t\r\n\f\v";
    const auto b = s.find_first_not_of(kBlanks);
    if (b == std::wstring_view::npos)
        return {};
    const auto e = s.find_last_not_of(kBlanks);
    return std::wstring(s.substr(b, e - b + 1));
}

}  // namespace qvsim
