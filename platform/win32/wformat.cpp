// The bounded wide formatter: a small printf of our own, so that %s means a wide string
// on every platform and nothing wide is ever handed to a narrow C library call.
#include "platform/win32/wformat.h"

#include <climits>
#include <type_traits>

#include "platform/win32/utf8.h"
#include "platform/win32/wformat_units.h"

namespace qvwin {

namespace detail {

namespace {

using WideUnsigned = std::make_unsigned_t<wchar_t>;

// The unsigned cast keeps the range test right whether wchar_t is signed or not.
bool isHighSurrogate(wchar_t c)
{
    const auto u = static_cast<WideUnsigned>(c);
    return u >= 0xD800 && u <= 0xDBFF;
}

// Writes into the caller's buffer and refuses every character past its last cell but one.
class BoundedWriter {
public:
    // `size` must be at least 1, or size - 1 wraps; formatWideUnits checks that first. One cell is
    // kept for the terminator, and the INT_MAX cap lets finish() return the length as an int.
    BoundedWriter(wchar_t* buffer, std::size_t size, WideUnits units)
        : m_buffer(buffer), m_capacity(size - 1 < std::size_t{INT_MAX} ? size - 1 : std::size_t{INT_MAX}),
          m_units(units)
    {
    }

    // True only once a character has been refused. Text that exactly fills the buffer is not cut.
    bool cut() const { return m_cut; }

    void put(wchar_t c)
    {
        if (m_length < m_capacity)
            m_buffer[m_length++] = c;
        else
            m_cut = true;
    }

    // Stops at the first refused character, so a width of 999999999 into a 16-cell buffer costs 16
    // steps, not a billion.
    void repeat(wchar_t c, std::size_t count)
    {
        for (; count > 0 && !m_cut; --count)
            put(c);
    }

    void write(const wchar_t* text, std::size_t count)
    {
        for (std::size_t i = 0; i < count && !m_cut; ++i)
            put(text[i]);
    }

    // Terminates; a high surrogate whose partner was cut off goes too.
    int finish()
    {
        // Only a cut result is trimmed: a lone high surrogate that the text itself ended on is
        // kept if everything fitted.
        if (m_cut && m_units == WideUnits::Utf16 && m_length > 0 && isHighSurrogate(m_buffer[m_length - 1]))
            --m_length;
        // m_length never exceeds m_capacity, which is at most size - 1, so the terminator has a
        // cell even when the buffer is full.
        m_buffer[m_length] = L'\0';
        return static_cast<int>(m_length);
    }

private:
    wchar_t* m_buffer;
    std::size_t m_capacity;
    WideUnits m_units;
    std::size_t m_length = 0;
    bool m_cut = false;
};

// One parsed conversion. hasPrecision is kept apart from precision because "%.0d" and "%d" differ:
// the first prints nothing for zero.
struct ConversionSpec {
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool alternate = false;
    bool zeroPad = false;
    std::size_t width = 0;
    bool hasPrecision = false;
    std::size_t precision = 0;
    bool narrow = false;  // h
    bool wide = false;    // l, w
    wchar_t conversion = 0;
};

// Widths and precisions beyond any buffer saturate here rather than overflow.
constexpr std::size_t kNumberCap = 1'000'000'000;

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Moves p past all the digits, even those ignored once the value has reached the cap, so parsing
// resumes after the number. With no digit it answers 0 and p stays put.
std::size_t readNumber(const wchar_t*& p)
{
    std::size_t value = 0;
    for (; isDigit(*p); ++p)
        if (value < kNumberCap)
            value = value * 10 + static_cast<std::size_t>(*p - L'0');
    return value;
}

// Reads the conversion after '%'; answers the character past it, or null when the
// format ends first.
const wchar_t* parseSpec(const wchar_t* p, ConversionSpec& spec)
{
    // Flags come in any order and may repeat. A '0' is a flag only here, before the width: in
    // "%010d" the first 0 sets zeroPad and readNumber takes 10.
    for (;; ++p) {
        if (*p == L'-')
            spec.leftAlign = true;
        else if (*p == L'+')
            spec.plusSign = true;
        else if (*p == L' ')
            spec.spaceSign = true;
        else if (*p == L'#')
            spec.alternate = true;
        else if (*p == L'0')
            spec.zeroPad = true;
        else
            break;
    }
    spec.width = readNumber(p);
    // A '.' without digits means precision 0, as in C.
    if (*p == L'.') {
        ++p;
        spec.hasPrecision = true;
        spec.precision = readNumber(p);
    }
    // Takes any run of modifiers. Only h, l and w are remembered, since they choose between wide
    // and narrow strings; an integer's size comes from its FormatArg.
    for (bool more = true; more;) {
        switch (*p) {
        case L'h':
            spec.narrow = true;
            ++p;
            break;
        case L'l':
        case L'w':
            spec.wide = true;
            ++p;
            break;
        case L'L':
        case L'j':
        case L'z':
        case L't':
            ++p;
            break;
        case L'I':
            ++p;
            // Accepts I64, I32 and a bare I. p[1] is read only when p[0] is a digit that matched,
            // so this never looks past the terminator.
            if ((p[0] == L'6' && p[1] == L'4') || (p[0] == L'3' && p[1] == L'2'))
                p += 2;
            break;
        default:
            more = false;
        }
    }
    if (*p == L'\0')
        return nullptr;
    spec.conversion = *p;
    return p + 1;
}

// `used` may exceed `width`, so the comparison comes before the unsigned subtraction.
void pad(BoundedWriter& out, std::size_t width, std::size_t used)
{
    if (width > used)
        out.repeat(L' ', width - used);
}

// At most `limit` characters of `text`, never ending on the first half of a pair: a high
// surrogate at the cut always lost its partner.
std::size_t cutLength(const wchar_t* text, std::size_t length, std::size_t limit, WideUnits units)
{
    if (length <= limit)
        return length;
    std::size_t n = limit;
    if (units == WideUnits::Utf16 && n > 0 && isHighSurrogate(text[n - 1]))
        --n;
    return n;
}

void writeText(BoundedWriter& out, const ConversionSpec& spec, const wchar_t* text, std::size_t length,
               WideUnits units)
{
    // The precision cut comes before padding, because padding counts the characters really
    // written: "%5.2s" with "abc" gives three spaces and "ab".
    if (spec.hasPrecision)
        length = cutLength(text, length, spec.precision, units);
    if (!spec.leftAlign)
        pad(out, spec.width, length);
    out.write(text, length);
    if (spec.leftAlign)
        pad(out, spec.width, length);
}

// A wide string argument's length; a terminated one is read no further than the
// precision, as C does, so an unterminated array with a precision is safe.
std::size_t wideLength(const FormatArg& arg, std::size_t limit)
{
    if (arg.length != FormatArg::kUntilNull)
        return arg.length;
    const auto* text = static_cast<const wchar_t*>(arg.text);
    std::size_t n = 0;
    while (n < limit && text[n] != L'\0')
        ++n;
    return n;
}

void writeWideString(BoundedWriter& out, const ConversionSpec& spec, const FormatArg& arg, WideUnits units)
{
    static constexpr wchar_t kNull[] = L"(null)";
    if (!arg.text) {
        writeText(out, spec, kNull, 6, units);
        return;
    }
    const auto* text = static_cast<const wchar_t*>(arg.text);
    if (spec.hasPrecision && arg.length == FormatArg::kUntilNull) {
        // Read at most the precision; a pair split at that point loses its first half.
        std::size_t n = wideLength(arg, spec.precision);
        // Reaching the limit means the text may go on, but looking further could read past an
        // unterminated array. Passing n + 1 as the length makes cutLength treat it as cut and drop
        // a trailing high surrogate.
        if (n == spec.precision)
            n = cutLength(text, n + 1, n, units);
        // The precision has been applied already, so the copy switches it off and keeps width and
        // alignment.
        ConversionSpec whole = spec;
        whole.hasPrecision = false;
        writeText(out, whole, text, n, units);
        return;
    }
    writeText(out, spec, text, wideLength(arg, static_cast<std::size_t>(-1)), units);
}

// Precision counts wide characters after decoding, not bytes: "%.1hs" keeps a two-byte é whole.
// The text is therefore decoded in full first, and without a given length it must be terminated.
// Malformed bytes turn into U+FFFD.
void writeNarrowString(BoundedWriter& out, const ConversionSpec& spec, const FormatArg& arg, WideUnits units)
{
    if (!arg.text) {
        writeText(out, spec, L"(null)", 6, units);
        return;
    }
    const auto* text = static_cast<const char*>(arg.text);
    std::size_t length = arg.length;
    if (length == FormatArg::kUntilNull)
        for (length = 0; text[length] != '\0'; ++length) {
        }
    const std::wstring wide = decodeUtf8Lenient(std::string_view(text, length));
    writeText(out, spec, wide.data(), wide.size(), units);
}

void writeInteger(BoundedWriter& out, const ConversionSpec& spec, const FormatArg& arg)
{
    const wchar_t conv = spec.conversion;
    const bool decimalSigned = conv == L'd' || conv == L'i';
    const bool hex = conv == L'x' || conv == L'X';

    bool negative = false;
    std::uint64_t magnitude = arg.bits;
    // %d and %i follow the argument's own type: only a Signed one can be negative, while an
    // Unsigned one prints its full value.
    if (decimalSigned) {
        if (arg.kind == FormatArg::Kind::Signed && static_cast<std::int64_t>(arg.bits) < 0) {
            negative = true;
            // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
            // magnitude 2^63 does not fit a signed one.
            magnitude = ~arg.bits + 1;
        }
    } else if (arg.bytes < 8) {
        // A Signed int of -1 is stored as 64 one bits; masking to 4 bytes gives ffffffff.
        // Eight-byte values skip this, as a shift by 64 is undefined.
        magnitude &= (std::uint64_t{1} << (8 * arg.bytes)) - 1;  // the bits at the type's own width
    }

    // The longest case is 20 decimal digits, for 2^64 - 1. Digits are stored lowest first and
    // written out backwards below.
    wchar_t digits[24];
    std::size_t digitCount = 0;
    const wchar_t* alphabet = conv == L'X' ? L"0123456789ABCDEF" : L"0123456789abcdef";
    const unsigned base = hex ? 16 : 10;
    for (std::uint64_t v = magnitude; v != 0; v /= base)
        digits[digitCount++] = alphabet[v % base];
    // Zero produces no digits in the loop, so the default minimum of 1 supplies its "0" as a
    // precision zero; precision 0 leaves it empty.
    const std::size_t minDigits = spec.hasPrecision ? spec.precision : 1;
    const std::size_t precisionZeros = minDigits > digitCount ? minDigits - digitCount : 0;

    wchar_t sign = 0;
    if (negative)
        sign = L'-';
    else if (decimalSigned && spec.plusSign)
        sign = L'+';
    else if (decimalSigned && spec.spaceSign)
        sign = L' ';
    const bool prefix = hex && spec.alternate && magnitude != 0;

    const std::size_t body = (sign ? 1 : 0) + (prefix ? 2 : 0) + precisionZeros + digitCount;
    std::size_t padZeros = 0;
    // Zero padding gives way to '-' and to a precision, as in C. "%#08x" with 255 has a body of 4
    // (0x and ff), so 4 zeros go in: 0x0000ff.
    if (spec.zeroPad && !spec.leftAlign && !spec.hasPrecision && spec.width > body)
        padZeros = spec.width - body;
    const std::size_t used = body + padZeros;

    if (!spec.leftAlign)
        pad(out, spec.width, used);
    // Sign and prefix go before the zeros, while the space padding stays outside them.
    if (sign)
        out.put(sign);
    if (prefix) {
        out.put(L'0');
        out.put(conv);
    }
    out.repeat(L'0', padZeros + precisionZeros);
    while (digitCount > 0 && !out.cut())
        out.put(digits[--digitCount]);
    if (spec.leftAlign)
        pad(out, spec.width, used);
}

// The argument kind a conversion takes, or false for a conversion that takes none.
bool expectedKind(const ConversionSpec& spec, FormatArg::Kind& kind)
{
    switch (spec.conversion) {
    case L's':
        // h wins for %s and l or w wins for %S, whatever other modifiers are present.
        kind = spec.narrow ? FormatArg::Kind::NarrowString : FormatArg::Kind::WideString;
        return true;
    case L'S':
        kind = spec.wide ? FormatArg::Kind::WideString : FormatArg::Kind::NarrowString;
        return true;
    case L'c':
        kind = FormatArg::Kind::WideChar;
        return true;
    case L'd':
    case L'i':
    case L'u':
    case L'x':
    case L'X':
        kind = FormatArg::Kind::Signed;  // or Unsigned: either integer will do
        return true;
    default:
        // `kind` is left unset here, so a caller may read it only after a true answer.
        return false;
    }
}

// Signed and Unsigned are interchangeable; the other kinds must match exactly. A number for %c is
// therefore refused, as is a narrow string for %s.
bool fits(FormatArg::Kind expected, FormatArg::Kind given)
{
    const auto isInteger = [](FormatArg::Kind k) {
        return k == FormatArg::Kind::Signed || k == FormatArg::Kind::Unsigned;
    };
    return expected == given || (isInteger(expected) && isInteger(given));
}

// Dispatches on the argument's kind, which fits() must already have matched to the conversion; the
// writers cast arg.text on that basis.
void writeArgument(BoundedWriter& out, const ConversionSpec& spec, const FormatArg& arg, WideUnits units)
{
    switch (arg.kind) {
    case FormatArg::Kind::WideString:
        writeWideString(out, spec, arg, units);
        break;
    case FormatArg::Kind::NarrowString:
        writeNarrowString(out, spec, arg, units);
        break;
    case FormatArg::Kind::WideChar: {
        const wchar_t c = static_cast<wchar_t>(arg.bits);
        ConversionSpec asText = spec;
        // Precision does not apply to a character: "%.0c" still prints it.
        asText.hasPrecision = false;
        writeText(out, asText, &c, 1, units);
        break;
    }
    case FormatArg::Kind::Signed:
    case FormatArg::Kind::Unsigned:
        writeInteger(out, spec, arg);
        break;
    }
}

}  // namespace

// Copies plain text and hands each conversion from parseSpec through expectedKind and fits to
// writeArgument, all into one BoundedWriter. `units` decides whether cuts respect surrogate pairs.
int formatWideUnits(wchar_t* buffer, std::size_t size, const wchar_t* format, const FormatArg* args,
                    std::size_t argCount, WideUnits units)
{
    if (!buffer || size == 0)
        return 0;
    BoundedWriter out(buffer, size, units);
    if (!args)
        argCount = 0;
    std::size_t nextArg = 0;
    // A null format gives an empty, terminated result, and the loop ends as soon as the buffer
    // overflows.
    for (const wchar_t* p = format; p && *p && !out.cut();) {
        if (*p != L'%') {
            out.put(*p++);
            continue;
        }
        const wchar_t* start = p;
        ConversionSpec spec;
        const wchar_t* end = parseSpec(p + 1, spec);
        if (!end) {  // the format ends inside a conversion: the rest is text
            for (; *p; ++p)
                out.put(*p);
            break;
        }
        p = end;
        // Uses no argument and ignores flags and width: "%5%" prints a single percent sign.
        if (spec.conversion == L'%') {
            out.put(L'%');
            continue;
        }
        FormatArg::Kind kind;
        const bool takesArgument = expectedKind(spec, kind);
        // The argument is taken before its kind is checked, so a mismatch still uses it up and
        // later conversions keep their places.
        const FormatArg* arg = takesArgument && nextArg < argCount ? &args[nextArg++] : nullptr;
        if (arg && fits(kind, arg->kind))
            writeArgument(out, spec, *arg, units);
        else
            out.write(start, static_cast<std::size_t>(end - start));
    }
    return out.finish();
}

}  // namespace detail

// Adds only the platform's unit kind, which sets the surrogate rule.
int formatWide(wchar_t* buffer, std::size_t size, const wchar_t* format, const FormatArg* args,
               std::size_t argCount)
{
    return detail::formatWideUnits(buffer, size, format, args, argCount, detail::kPlatformUnits);
}

}  // namespace qvwin
