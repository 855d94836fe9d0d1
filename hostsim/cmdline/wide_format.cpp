// The host's printf for wide formats, a front end of the one wide formatter
// (platform/win32/wformat.h) that the module uses too. Where the rules differ:
// - a C variadic call carries no types, so each argument is read here as its
//   conversion and size say (C's rule), then handed on typed;
// - the host interface is a printf: floating-point conversions, %o, %p, %C, %hc and
//   "*" counts, which the module's strings never use, are rendered here and passed
//   on as text.
#include "hostsim/cmdline/wide_format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string_view>
#include <type_traits>
#include <vector>

#include "hostsim/base/utf8.h"
#include "platform/win32/wformat.h"

namespace qvsim {

namespace {

enum class Size { None, Short, Char, Long, LongLong, SizeT, IntMax, PtrDiff, LongDouble };

struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    Size size = Size::None;
    wchar_t conversion = 0;
};

bool isFlag(wchar_t c) { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0'; }

// Reads digits (capped) or a "*" argument.
int readCount(const wchar_t*& p, va_list& args, bool& fromArg)
{
    fromArg = false;
    if (*p == L'*') {
        ++p;
        fromArg = true;
        return va_arg(args, int);
    }
    long long n = 0;
    while (*p >= L'0' && *p <= L'9') {
        n = std::min<long long>(n * 10 + (*p - L'0'), kMaxFieldWidth);
        ++p;
    }
    return static_cast<int>(n);
}

// Reads one conversion after its '%': flags, width, precision and size; answers false
// when the format ends before the conversion character.
bool parseSpec(const wchar_t*& p, va_list& args, Spec& s)
{
    while (isFlag(*p))
        s.flags += static_cast<char>(*p++);
    bool fromArg = false;
    if ((*p >= L'0' && *p <= L'9') || *p == L'*') {
        s.width = readCount(p, args, fromArg);
        if (fromArg && s.width < 0) {
            s.flags += '-';
            s.width = s.width == INT32_MIN ? kMaxFieldWidth : -s.width;
        }
        s.width = std::min(s.width, kMaxFieldWidth);
    }
    if (*p == L'.') {
        ++p;
        s.precision = readCount(p, args, fromArg);
        if (s.precision < 0)
            s.precision = -1;  // a negative "*" precision counts as none
        s.precision = std::min(s.precision, kMaxFieldWidth);
    }
    if (*p == L'h') {
        ++p;
        s.size = Size::Short;
        if (*p == L'h') {
            ++p;
            s.size = Size::Char;
        }
    } else if (*p == L'l') {
        ++p;
        s.size = Size::Long;
        if (*p == L'l') {
            ++p;
            s.size = Size::LongLong;
        }
    } else if (*p == L'z') {
        ++p;
        s.size = Size::SizeT;
    } else if (*p == L'j') {
        ++p;
        s.size = Size::IntMax;
    } else if (*p == L't') {
        ++p;
        s.size = Size::PtrDiff;
    } else if (*p == L'L') {
        ++p;
        s.size = Size::LongDouble;
    } else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
        p += 3;
        s.size = Size::LongLong;
    }
    s.conversion = *p;
    return *p != L'\0';
}

// Renders one numeric conversion through snprintf with a narrow format of our own making.
template <class T>
std::wstring renderNumber(const Spec& s, const char* lengthModifier, T value)
{
    std::string fmt = "%" + s.flags;
    if (s.width >= 0)
        fmt += std::to_string(s.width);
    if (s.precision >= 0) {
        fmt += '.';
        fmt += std::to_string(s.precision);
    }
    fmt += lengthModifier;
    fmt += static_cast<char>(s.conversion);
    // Large enough for any double in %f with the capped precision and width.
    char buf[2 * kMaxFieldWidth + 400];
    const int n = std::snprintf(buf, sizeof buf, fmt.c_str(), value);
    if (n < 0)
        return L"";
    return fromUtf8(std::string_view(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1)));
}

qvwin::FormatArg signedArg(const Spec& s, va_list& args)
{
    using qvwin::integerArg;
    switch (s.size) {
    case Size::Char: return integerArg(static_cast<signed char>(va_arg(args, int)));
    case Size::Short: return integerArg(static_cast<short>(va_arg(args, int)));
    case Size::Long: return integerArg(va_arg(args, long));
    case Size::LongLong: return integerArg(va_arg(args, long long));
    case Size::SizeT: return integerArg(static_cast<std::make_signed_t<std::size_t>>(va_arg(args, std::size_t)));
    case Size::IntMax: return integerArg(va_arg(args, std::intmax_t));
    case Size::PtrDiff: return integerArg(va_arg(args, std::ptrdiff_t));
    default: return integerArg(va_arg(args, int));
    }
}

qvwin::FormatArg unsignedArg(const Spec& s, va_list& args)
{
    using qvwin::integerArg;
    switch (s.size) {
    case Size::Char: return integerArg(static_cast<unsigned char>(va_arg(args, unsigned)));
    case Size::Short: return integerArg(static_cast<unsigned short>(va_arg(args, unsigned)));
    case Size::Long: return integerArg(va_arg(args, unsigned long));
    case Size::LongLong: return integerArg(va_arg(args, unsigned long long));
    case Size::SizeT: return integerArg(va_arg(args, std::size_t));
    case Size::IntMax: return integerArg(va_arg(args, std::uintmax_t));
    case Size::PtrDiff: return integerArg(static_cast<std::make_unsigned_t<std::ptrdiff_t>>(va_arg(args, std::ptrdiff_t)));
    default: return integerArg(va_arg(args, unsigned));
    }
}

// The conversion as the shared formatter reads it: flags, the counts as numbers, and
// `conversion` (sizes are the argument's own there).
std::wstring engineSpec(const Spec& s, std::wstring_view conversion, bool withPrecision = true)
{
    std::wstring out = L"%";
    for (char f : s.flags)
        out += static_cast<wchar_t>(f);
    if (s.width >= 0)
        out += std::to_wstring(s.width);
    if (withPrecision && s.precision >= 0)
        out += L"." + std::to_wstring(s.precision);
    out += conversion;
    return out;
}

// Literal text for the shared formatter: its percent signs doubled.
void appendLiteral(std::wstring& format, std::wstring_view text)
{
    for (wchar_t c : text) {
        format += c;
        if (c == L'%')
            format += L'%';
    }
}

}  // namespace

std::wstring formatWide(const wchar_t* format, va_list argsIn)
{
    if (!format)
        return {};
    va_list args;
    va_copy(args, argsIn);
    std::wstring engineFormat;
    std::vector<qvwin::FormatArg> typed;
    std::deque<std::wstring> texts;  // what this side rendered; a deque keeps them in place
    const auto passText = [&](std::wstring text) {
        texts.push_back(std::move(text));
        typed.push_back(qvwin::wideStringArg(texts.back().data(), texts.back().size()));
    };

    for (const wchar_t* p = format; *p;) {
        if (*p != L'%') {
            engineFormat += *p++;
            continue;
        }
        const wchar_t* start = p++;
        if (*p == L'%') {
            engineFormat += L"%%";
            ++p;
            continue;
        }
        Spec s;
        if (!parseSpec(p, args, s)) {
            appendLiteral(engineFormat, std::wstring_view(start, static_cast<std::size_t>(p - start)));
            break;
        }
        ++p;
        switch (s.conversion) {
        case L'd':
        case L'i':
            engineFormat += engineSpec(s, L"d");
            typed.push_back(signedArg(s, args));
            break;
        case L'u':
        case L'x':
        case L'X':
            engineFormat += engineSpec(s, std::wstring(1, s.conversion));
            typed.push_back(unsignedArg(s, args));
            break;
        case L'o': {
            Spec plain = s;
            switch (s.size) {
            case Size::Long: passText(renderNumber(plain, "l", va_arg(args, unsigned long))); break;
            case Size::LongLong:
            case Size::SizeT:
            case Size::IntMax:
            case Size::PtrDiff:
                passText(renderNumber(plain, "ll", va_arg(args, unsigned long long)));
                break;
            default: passText(renderNumber(plain, "", unsignedArg(s, args).bits)); break;
            }
            engineFormat += L"%s";
            break;
        }
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            if (s.size == Size::LongDouble)
                passText(renderNumber(s, "L", va_arg(args, long double)));
            else
                passText(renderNumber(s, "", va_arg(args, double)));
            engineFormat += L"%s";
            break;
        case L'p': {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%p", va_arg(args, void*));
            passText(fromUtf8(buf));
            engineFormat += engineSpec(s, L"s", false);
            break;
        }
        case L'c':
            if (s.size == Size::Short) {
                passText(fromUtf8(std::string(1, static_cast<char>(va_arg(args, int)))));
                engineFormat += engineSpec(s, L"s", false);
            } else {
                typed.push_back(qvwin::toFormatArg(static_cast<wchar_t>(va_arg(args, int))));
                engineFormat += engineSpec(s, L"c", false);
            }
            break;
        case L'C':
            passText(fromUtf8(std::string(1, static_cast<char>(va_arg(args, int)))));
            engineFormat += engineSpec(s, L"s", false);
            break;
        case L's':
        case L'S':
            if (s.conversion == L'S' || s.size == Size::Short) {
                typed.push_back(qvwin::narrowStringArg(va_arg(args, const char*)));
                engineFormat += engineSpec(s, L"hs");
            } else {
                typed.push_back(qvwin::wideStringArg(va_arg(args, const wchar_t*)));
                engineFormat += engineSpec(s, L"s");
            }
            break;
        default:
            // Not a conversion this host knows: shown as written.
            appendLiteral(engineFormat, std::wstring_view(start, static_cast<std::size_t>(p - start)));
            break;
        }
    }
    va_end(args);

    std::wstring out(kMaxFormattedLength + 1, L'\0');
    const int n = qvwin::formatWide(out.data(), out.size(), engineFormat.c_str(), typed.data(), typed.size());
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

}  // namespace qvsim
