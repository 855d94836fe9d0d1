// A bounded wide formatter with Windows semantics for %s: it takes a wide string.
//
// Flags (- + space # 0), width and precision are honoured; length modifiers (l ll I64 z
// ...) are accepted and the argument's own type decides its size. Conversions:
//   %s %ls %ws  a wide string (null prints "(null)"); precision = most characters
//   %hs %S      a narrow UTF-8 string
//   %c %lc      a wide character
//   %d %i       an integer, as its own type's value (signed or unsigned)
//   %u %x %X    an integer's bits at its own type's width (so -1 as int is ffffffff)
//   %%          a percent sign
// Arguments are typed. A conversion with no argument left, or given an argument of the
// wrong kind (a number for %s, a string for %d, ...), is written literally ("%s" stays
// "%s"); it still uses up its argument, so the rest keep their places. An unknown
// conversion is written literally and uses none.
//
// Errors: none; the result is cut to `size` - 1 characters and always terminated, it
// never writes past `size`, and where wchar_t is UTF-16 a cut never leaves half of a
// surrogate pair. Size 0 (or a null buffer) writes nothing and answers 0.
#pragma once

#include <cstddef>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvwin {

// One typed argument of the formatter; made by toFormatArg.
struct FormatArg {
    enum class Kind : std::uint8_t { WideString, NarrowString, WideChar, Signed, Unsigned };
    // A string's length when it is not known to be terminated by a null.
    static constexpr std::size_t kUntilNull = static_cast<std::size_t>(-1);

    Kind kind = Kind::Signed;
    std::uint8_t bytes = 0;          // an integer's own width
    const void* text = nullptr;      // WideString: const wchar_t*, NarrowString: const char*
    std::size_t length = kUntilNull; // characters; kUntilNull: up to the terminator
    std::uint64_t bits = 0;          // Signed: the value sign-extended; Unsigned, WideChar: the value
};

inline FormatArg wideStringArg(const wchar_t* text, std::size_t length = FormatArg::kUntilNull)
{
    FormatArg a;
    a.kind = FormatArg::Kind::WideString;
    a.text = text;
    a.length = text ? length : FormatArg::kUntilNull;
    return a;
}

inline FormatArg narrowStringArg(const char* text, std::size_t length = FormatArg::kUntilNull)
{
    FormatArg a;
    a.kind = FormatArg::Kind::NarrowString;
    a.text = text;
    a.length = text ? length : FormatArg::kUntilNull;
    return a;
}

template <class Int>
FormatArg integerArg(Int value)
{
    FormatArg a;
    a.kind = static_cast<Int>(-1) < 0 ? FormatArg::Kind::Signed : FormatArg::Kind::Unsigned;
    a.bytes = sizeof(Int);
    a.bits = a.kind == FormatArg::Kind::Signed
                 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                 : static_cast<std::uint64_t>(value);
    return a;
}

// Wide strings. A pointer is read up to its terminator; an array never past its end.
template <class P>
    requires std::same_as<P, const wchar_t*> || std::same_as<P, wchar_t*>
FormatArg toFormatArg(P text)
{
    return wideStringArg(text);
}
template <std::size_t N>
FormatArg toFormatArg(const wchar_t (&text)[N])
{
    std::size_t n = 0;
    while (n < N && text[n] != L'\0')
        ++n;
    return wideStringArg(text, n);
}
inline FormatArg toFormatArg(const std::wstring& text) { return wideStringArg(text.data(), text.size()); }
inline FormatArg toFormatArg(std::wstring_view text) { return wideStringArg(text.data(), text.size()); }
inline FormatArg toFormatArg(std::nullptr_t) { return wideStringArg(nullptr); }

// Narrow UTF-8 strings, for %hs.
template <class P>
    requires std::same_as<P, const char*> || std::same_as<P, char*>
FormatArg toFormatArg(P text)
{
    return narrowStringArg(text);
}
template <std::size_t N>
FormatArg toFormatArg(const char (&text)[N])
{
    std::size_t n = 0;
    while (n < N && text[n] != '\0')
        ++n;
    return narrowStringArg(text, n);
}
inline FormatArg toFormatArg(const std::string& text) { return narrowStringArg(text.data(), text.size()); }
inline FormatArg toFormatArg(std::string_view text) { return narrowStringArg(text.data(), text.size()); }

// A wide character, for %c.
inline FormatArg toFormatArg(wchar_t c)
{
    FormatArg a;
    a.kind = FormatArg::Kind::WideChar;
    a.bytes = sizeof(wchar_t);
    a.bits = static_cast<std::uint64_t>(c);
    return a;
}

// Integers, each with its own width and signedness.
inline FormatArg toFormatArg(signed char v) { return integerArg(v); }
inline FormatArg toFormatArg(unsigned char v) { return integerArg(v); }
inline FormatArg toFormatArg(short v) { return integerArg(v); }
inline FormatArg toFormatArg(unsigned short v) { return integerArg(v); }
inline FormatArg toFormatArg(int v) { return integerArg(v); }
inline FormatArg toFormatArg(unsigned v) { return integerArg(v); }
inline FormatArg toFormatArg(long v) { return integerArg(v); }
inline FormatArg toFormatArg(unsigned long v) { return integerArg(v); }
inline FormatArg toFormatArg(long long v) { return integerArg(v); }
inline FormatArg toFormatArg(unsigned long long v) { return integerArg(v); }

// Refused at compile time: a plain char (a character or a small number?), a bool, and
// floating point (there is no floating conversion; turn numbers into text first).
FormatArg toFormatArg(char) = delete;
FormatArg toFormatArg(bool) = delete;
FormatArg toFormatArg(float) = delete;
FormatArg toFormatArg(double) = delete;
FormatArg toFormatArg(long double) = delete;

// Formats into `buffer` of `size` wide characters; answers the characters written,
// without the terminator.
int formatWide(wchar_t* buffer, std::size_t size, const wchar_t* format, const FormatArg* args,
               std::size_t argCount);

// `size` may be any integer type: a negative size counts as 0 (nothing is written)
// rather than turning into a huge unsigned one.
template <std::integral Size, class... Args>
int formatBounded(wchar_t* buffer, Size size, const wchar_t* format, const Args&... args)
{
    const std::size_t room = size > 0 ? static_cast<std::size_t>(size) : 0;
    if constexpr (sizeof...(Args) == 0) {
        return formatWide(buffer, room, format, nullptr, 0);
    } else {
        const FormatArg list[] = {toFormatArg(args)...};
        return formatWide(buffer, room, format, list, sizeof...(Args));
    }
}

}  // namespace qvwin
