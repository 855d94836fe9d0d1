// The JSON reader's numbers from their text: a filter between RapidJSON's reader and
// its document.
#include "hostsim/files/json_numbers.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace qvsim {

namespace {

using rapidjson::SizeType;

// True when the number's first significant digit stands before the decimal point or
// the exponent lifts it there: too large rather than too small.
bool outOfRangeIsTooLarge(std::string_view text)
{
    std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    long digitsBeforePoint = 0;  // significant digits before the point
    long zerosAfterPoint = 0;    // zeros after the point before the first significant digit
    bool significant = false, afterPoint = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            afterPoint = true;
        } else if (text[i] != '0' || significant) {
            significant = true;
            if (!afterPoint)
                ++digitsBeforePoint;
        } else if (afterPoint) {
            ++zerosAfterPoint;
        }
    }
    long exponent = 0;
    if (i < text.size()) {
        std::from_chars(text.data() + i + 1 + (text[i + 1] == '+'), text.data() + text.size(), exponent);
        if (exponent == 0 && text.find_first_not_of("0+-", i + 1) != std::string_view::npos)
            exponent = text[i + 1] == '-' ? std::numeric_limits<long>::min() / 2 : std::numeric_limits<long>::max() / 2;
    }
    const long magnitude = digitsBeforePoint > 0 ? digitsBeforePoint : -zerosAfterPoint;
    return magnitude + exponent > 0;
}

template <class Handler>
class ExactNumbers {
public:
    ExactNumbers(Handler& out, const char* start) : m_out(out), m_start(start) {}

    bool Null() { return m_out.Null(); }
    bool Bool(bool b) { return m_out.Bool(b); }
    bool Int(int i) { return m_out.Int(i); }
    bool Uint(unsigned u) { return m_out.Uint(u); }
    bool Int64(std::int64_t i) { return m_out.Int64(i); }
    bool Uint64(std::uint64_t u) { return m_out.Uint64(u); }
    bool Double(double d) { return m_out.Double(d); }
    bool String(const char* s, SizeType n, bool copy) { return m_out.String(s, n, copy); }
    bool StartObject() { return m_out.StartObject(); }
    bool Key(const char* s, SizeType n, bool copy) { return m_out.Key(s, n, copy); }
    bool EndObject(SizeType n) { return m_out.EndObject(n); }
    bool StartArray() { return m_out.StartArray(); }
    bool EndArray(SizeType n) { return m_out.EndArray(n); }

    bool RawNumber(const char* s, SizeType n, bool)
    {
        const std::string_view text(s, n);
        const char* end = s + n;
        if (text.find_first_of(".eE") == std::string_view::npos) {
            // An integer, as RapidJSON would hand it on: the smallest kind that holds it.
            if (text[0] != '-') {
                std::uint64_t u = 0;
                if (std::from_chars(s, end, u).ec == std::errc()) {
                    if (u <= std::numeric_limits<unsigned>::max())
                        return m_out.Uint(static_cast<unsigned>(u));
                    return m_out.Uint64(u);
                }
            } else {
                std::int64_t i = 0;
                if (std::from_chars(s, end, i).ec == std::errc()) {
                    if (i >= std::numeric_limits<int>::min())
                        return m_out.Int(static_cast<int>(i));
                    return m_out.Int64(i);
                }
            }
        }
        double d = 0.0;
        const auto [ptr, ec] = std::from_chars(s, end, d);
        if (ec == std::errc::result_out_of_range) {
            if (outOfRangeIsTooLarge(text)) {
                m_tooLargeAt = static_cast<std::size_t>(s - m_start);
                return false;
            }
            d = text[0] == '-' ? -0.0 : 0.0;
        } else if (ec != std::errc() || ptr != end) {
            m_badAt = static_cast<std::size_t>(s - m_start);  // the reader checked the syntax already
            return false;
        }
        return m_out.Double(d);
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t m_tooLargeAt = kNone;
    std::size_t m_badAt = kNone;

private:
    Handler& m_out;
    const char* m_start;
};

// Drives the document's handler through the filter (GenericDocument::Populate).
struct InSituParse {
    char* text;
    rapidjson::ParseResult result;
    std::size_t tooLargeAt = static_cast<std::size_t>(-1);
    std::size_t badAt = static_cast<std::size_t>(-1);

    template <class Handler>
    bool operator()(Handler& handler)
    {
        constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag |
                                    rapidjson::kParseValidateEncodingFlag;
        ExactNumbers<Handler> filter(handler, text);
        rapidjson::InsituStringStream stream(text);
        rapidjson::Reader reader;
        result = reader.Parse<kFlags>(stream, filter);
        tooLargeAt = filter.m_tooLargeAt;
        badAt = filter.m_badAt;
        return !result.IsError();
    }
};

}  // namespace

bool parseJsonInSitu(char* text, rapidjson::Document& doc, std::size_t& errorOffset, std::string& error)
{
    InSituParse parse{text, {}};
    doc.Populate(parse);
    if (!parse.result.IsError())
        return true;
    if (parse.tooLargeAt != static_cast<std::size_t>(-1)) {
        errorOffset = parse.tooLargeAt;
        error = rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig);
    } else if (parse.badAt != static_cast<std::size_t>(-1)) {
        errorOffset = parse.badAt;
        error = rapidjson::GetParseError_En(rapidjson::kParseErrorNumberMissExponent);
    } else {
        errorOffset = parse.result.Offset();
        error = rapidjson::GetParseError_En(parse.result.Code());
    }
    return false;
}

}  // namespace qvsim
