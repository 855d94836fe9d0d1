// Checked conversions of the drawing reader's member values.
#include "hostsim/files/reader_values.h"

#include <cmath>

#include "hostsim/base/console.h"
#include "hostsim/db/database.h"
#include "hostsim/db/value_checks.h"
#include "hostsim/files/json_numbers.h"

namespace qvsim {

namespace {

// Turns parsed JSON tokens into checked values for the drawing reader. Each conversion tests the
// token's type, then its content, and leaves through fail on a mismatch, so a caller only gets a
// value that passed. The stricter conversions build on the plainer ones: positive on number, text
// on utf8, direction on point. integerFlags stands apart and throws nothing itself; it records
// which numbers were written as integers.
bool looksInteger(std::string_view text) { return isIntegerText(text); }

}  // namespace

// An array written [1, 2.5, 3] gives bits 0 and 2, so 5; a single number uses bit 0, and other
// token types give 0.
std::uint8_t integerFlags(const JsonToken& v)
{
    std::uint8_t flags = 0;
    if (v.type == JsonToken::Number && looksInteger(v.text))
        flags = 1;
    if (v.type == JsonToken::Numbers)
        for (std::uint8_t i = 0; i < v.count; ++i)
            if (looksInteger(v.item[i]))
                flags = static_cast<std::uint8_t>(flags | (1u << i));
    return flags;
}

std::string ValueReader::prefix() const
{
    // Outside an entity the context is used as it stands, so it must bring its own separator.
    if (!entity.active)
        return context;
    // A handle of 0 means not known yet, so the position stands in: "entity at position 12 (TEXT):
    // ".
    std::string where = entity.handle ? "entity " + toUtf8(handleText(entity.handle))
                                      : "entity at position " + std::to_string(entity.position);
    if (!entity.type.empty())
        where += " (" + std::string(entity.type) + ")";
    return where + ": ";
}

void ValueReader::fail(std::size_t offset, const std::string& message) const
{
    throw JsonFault{offset, prefix() + message};
}

double ValueReader::number(const JsonToken& v, std::string_view field) const
{
    if (v.type != JsonToken::Number)
        fail(v.offset, quoted(field) + " must be a number");
    JsonNumber n;
    // A number past the largest double would read as infinity: refused like any bad
    // value, since a drawing holding one could not be saved again.
    if (readJsonNumber(v.text, n) != NumberRead::Ok || !std::isfinite(n.value))
        fail(v.offset, quoted(field) + " must be a finite number");
    return n.value;
}

double ValueReader::positive(const JsonToken& v, std::string_view field) const
{
    // Type and finiteness are refused first, with number's own message.
    const double d = number(v, field);
    if (!isPositive(d))
        fail(v.offset, quoted(field) + " must be a number above 0");
    return d;
}

int ValueReader::integer(const JsonToken& v, std::string_view field, int lo, int hi) const
{
    JsonNumber n;
    // The order matters: n is read only after the parse has succeeded, and the bounds, both
    // inclusive, are checked before the cast, which therefore loses nothing.
    if (v.type != JsonToken::Number || readJsonNumber(v.text, n) != NumberRead::Ok || !n.isInteger ||
        n.integer < lo || n.integer > hi)
        fail(v.offset, quoted(field) + " must be an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<int>(n.integer);
}

bool ValueReader::boolean(const JsonToken& v, std::string_view field) const
{
    // No coercion: a 0, a 1 or a quoted "true" is refused.
    if (v.type != JsonToken::Bool)
        fail(v.offset, quoted(field) + " must be true or false");
    return v.flag;
}

std::string_view ValueReader::utf8(const JsonToken& v, std::string_view field) const
{
    if (v.type != JsonToken::String)
        fail(v.offset, quoted(field) + " must be a string");
    // A view, not a copy: it is good only while the characters behind the token remain.
    return v.text;
}

std::wstring ValueReader::text(const JsonToken& v, std::string_view field) const { return fromUtf8(utf8(v, field)); }

QvGePoint3d ValueReader::point(const JsonToken& v, std::string_view field) const
{
    // The count is checked before any item is read; two-number points are refused, not filled up
    // with a zero.
    if (v.type != JsonToken::Numbers || v.count != 3)
        fail(v.offset, quoted(field) + " must be an array of three numbers");
    double c[3];
    for (int i = 0; i < 3; ++i) {
        JsonNumber n;
        if (readJsonNumber(v.item[i], n) != NumberRead::Ok || !std::isfinite(n.value))
            fail(v.offset, quoted(field) + " must be an array of three finite numbers");
        c[i] = n.value;
    }
    return {c[0], c[1], c[2]};
}

QvGeVector3d ValueReader::direction(const JsonToken& v, std::string_view field) const
{
    const QvGePoint3d p = point(v, field);
    const QvGeVector3d d(p.x, p.y, p.z);
    if (!isUsableDirection(d))
        fail(v.offset, quoted(field) + " must not be a zero vector");
    // Returned with the length it was written with, not scaled to 1.
    return d;
}

}  // namespace qvsim
