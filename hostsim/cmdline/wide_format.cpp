// A bounded wide printf: the conversions are parsed here, numbers are rendered by the C
// library from a narrow format that holds only one numeric conversion.
#include "hostsim/cmdline/wide_format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string_view>

#include "hostsim/base/console.h"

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

void pad(std::wstring& out, std::wstring_view body, const Spec& s)
{
    const bool left = s.flags.find('-') != std::string::npos;
    const std::size_t width = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
    if (!left && body.size() < width)
        out.append(width - body.size(), L' ');
    out.append(body);
    if (left && body.size() < width)
        out.append(width - body.size(), L' ');
}

// Renders one numeric conversion through snprintf with a narrow format of our own making.
template <class T>
std::wstring renderNumber(const Spec& s, const char* lengthModifier, T value)
{
    std::string fmt = "%" + s.flags;
    if (s.width >= 0)
        fmt += std::to_string(std::min(s.width, kMaxFieldWidth));
    if (s.precision >= 0)
        fmt += "." + std::to_string(std::min(s.precision, kMaxFieldWidth));
    fmt += lengthModifier;
    fmt += static_cast<char>(s.conversion);
    // Large enough for any double in %f with the capped precision and width.
    char buf[2 * kMaxFieldWidth + 400];
    const int n = std::snprintf(buf, sizeof buf, fmt.c_str(), value);
    if (n < 0)
        return L"";
    return fromUtf8(std::string_view(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1)));
}

std::wstring renderSigned(const Spec& s, va_list& args)
{
    switch (s.size) {
    case Size::Char: return renderNumber(s, "", static_cast<int>(static_cast<signed char>(va_arg(args, int))));
    case Size::Short: return renderNumber(s, "", static_cast<int>(static_cast<short>(va_arg(args, int))));
    case Size::Long: return renderNumber(s, "l", va_arg(args, long));
    case Size::LongLong: return renderNumber(s, "ll", va_arg(args, long long));
    case Size::SizeT: return renderNumber(s, "ll", static_cast<long long>(va_arg(args, std::size_t)));
    case Size::IntMax: return renderNumber(s, "ll", static_cast<long long>(va_arg(args, std::intmax_t)));
    case Size::PtrDiff: return renderNumber(s, "ll", static_cast<long long>(va_arg(args, std::ptrdiff_t)));
    default: return renderNumber(s, "", va_arg(args, int));
    }
}

std::wstring renderUnsigned(const Spec& s, va_list& args)
{
    switch (s.size) {
    case Size::Char: return renderNumber(s, "", static_cast<unsigned>(static_cast<unsigned char>(va_arg(args, unsigned))));
    case Size::Short: return renderNumber(s, "", static_cast<unsigned>(static_cast<unsigned short>(va_arg(args, unsigned))));
    case Size::Long: return renderNumber(s, "l", va_arg(args, unsigned long));
    case Size::LongLong: return renderNumber(s, "ll", va_arg(args, unsigned long long));
    case Size::SizeT: return renderNumber(s, "ll", static_cast<unsigned long long>(va_arg(args, std::size_t)));
    case Size::IntMax: return renderNumber(s, "ll", static_cast<unsigned long long>(va_arg(args, std::uintmax_t)));
    case Size::PtrDiff: return renderNumber(s, "ll", static_cast<unsigned long long>(va_arg(args, std::ptrdiff_t)));
    default: return renderNumber(s, "", va_arg(args, unsigned));
    }
}

std::wstring cutToPrecision(std::wstring text, const Spec& s)
{
    if (s.precision >= 0 && text.size() > static_cast<std::size_t>(s.precision))
        text.resize(static_cast<std::size_t>(s.precision));
    return text;
}

}  // namespace

std::wstring formatWide(const wchar_t* format, va_list argsIn)
{
    std::wstring out;
    if (!format)
        return out;
    va_list args;
    va_copy(args, argsIn);
    const wchar_t* p = format;
    while (*p && out.size() < kMaxFormattedLength) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        const wchar_t* start = p++;
        if (*p == L'%') {
            out += L'%';
            ++p;
            continue;
        }
        Spec s;
        while (isFlag(*p))
            s.flags += static_cast<char>(*p++);
        bool fromArg = false;
        if ((*p >= L'0' && *p <= L'9') || *p == L'*') {
            s.width = readCount(p, args, fromArg);
            if (fromArg && s.width < 0) {
                s.flags += '-';
                s.width = -s.width;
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
        if (!*p) {
            out.append(start, p);
            break;
        }
        ++p;
        switch (s.conversion) {
        case L'd':
        case L'i':
            out += renderSigned(s, args);
            break;
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            out += renderUnsigned(s, args);
            break;
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            if (s.size == Size::LongDouble)
                out += renderNumber(s, "L", va_arg(args, long double));
            else
                out += renderNumber(s, "", va_arg(args, double));
            break;
        case L'p': {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%p", va_arg(args, void*));
            pad(out, fromUtf8(buf), s);
            break;
        }
        case L'c':
            if (s.size == Size::Short)
                pad(out, fromUtf8(std::string(1, static_cast<char>(va_arg(args, int)))), s);
            else
                pad(out, std::wstring(1, static_cast<wchar_t>(va_arg(args, int))), s);
            break;
        case L'C':
            pad(out, fromUtf8(std::string(1, static_cast<char>(va_arg(args, int)))), s);
            break;
        case L's':
        case L'S': {
            const bool narrow = s.conversion == L'S' || s.size == Size::Short;
            if (narrow) {
                const char* str = va_arg(args, const char*);
                pad(out, cutToPrecision(str ? fromUtf8(str) : std::wstring(L"(null)"), s), s);
            } else {
                const wchar_t* str = va_arg(args, const wchar_t*);
                std::wstring text;
                if (!str) {
                    text = L"(null)";
                } else {
                    // Never read past the precision: the argument need not be terminated then.
                    const std::size_t limit = s.precision >= 0 ? static_cast<std::size_t>(s.precision) : kMaxFormattedLength;
                    std::size_t n = 0;
                    while (n < limit && str[n])
                        ++n;
                    text.assign(str, n);
                }
                pad(out, text, s);
            }
            break;
        }
        default:
            // Not a conversion this host knows: shown as written.
            out.append(start, p);
            break;
        }
    }
    va_end(args);
    if (out.size() > kMaxFormattedLength)
        out.resize(kMaxFormattedLength);
    return out;
}

}  // namespace qvsim
