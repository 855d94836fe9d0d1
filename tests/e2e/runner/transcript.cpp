// Comparing qvhost transcripts after rounding their numbers.
#include "transcript.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace e2e {

namespace {

// Brings program output into a form that can be compared as text, and reports where two such texts
// part. normaliseTranscript works on the whole text first, line ends and then the work path, and
// after that line by line, rounding numbers before it strips trailing blanks. firstDifference
// compares lines exactly and normalises nothing, so both of its arguments need the same treatment
// beforehand. Both rely on the same line splitter, and nothing is kept between calls.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Rewrites numbers of the form [-]digits.digits; integers and words stay as they are.
std::string roundNumbers(const std::string& line, int decimals)
{
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        // The test looks at the input, not at the output, so digits inside a word or after a dot
        // are copied one by one: "x1.25" stays "x1.25".
        const bool startsNumber =
            isDigit(line[i]) && (i == 0 || !(std::isalnum(static_cast<unsigned char>(line[i - 1])) || line[i - 1] == '_' || line[i - 1] == '.'));
        if (!startsNumber) {
            out += line[i++];
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && isDigit(line[j]))
            ++j;
        // A dot counts as a decimal point only with a digit after it, so the "12." that ends a
        // sentence stays an integer and a full stop.
        if (j + 1 < line.size() && line[j] == '.' && isDigit(line[j + 1])) {
            std::size_t k = j + 1;
            while (k < line.size() && isDigit(line[k]))
                ++k;
            double value = std::strtod(line.substr(i, k - i).c_str(), nullptr);
            // A minus sign just before belongs to the number.
            if (!out.empty() && out.back() == '-') {
                // The minus was already copied as an ordinary character. Taking it back lets the
                // sign go through the formatting with the value, which the zero check below
                // depends on.
                out.pop_back();
                value = -value;
            }
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
            std::string text = buffer;
            // The printed text is read back because the value itself need not be zero: -0.0004
            // with three places prints as "-0.000".
            if (text[0] == '-' && std::strtod(buffer, nullptr) == 0.0)
                text.erase(0, 1);  // -0.000 reads as 0.000
            out += text;
            i = k;
        } else {
            out.append(line, i, j - i);
            i = j;
        }
    }
    return out;
}

// A last piece without a newline still counts as a line, and a final newline adds no empty one:
// "a\nb" and "a\nb\n" both give two lines. Empty text gives none.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

}  // namespace

std::string normaliseTranscript(const std::string& text, const std::string& workDir, int decimals)
{
    std::string unified;
    // Only a carriage return directly before a newline is dropped; one standing alone stays in the
    // line.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            unified += text[i];
    // An empty search string is found at any position and would not move `at` forward, so without
    // this check the loop would not end.
    if (!workDir.empty()) {
        std::string replaced;
        std::size_t at = 0;
        for (std::size_t found; (found = unified.find(workDir, at)) != std::string::npos; at = found + workDir.size())
            replaced.append(unified, at, found - at).append("<work>");
        replaced.append(unified, at, std::string::npos);
        unified = replaced;
    }
    std::string out;
    for (std::string line : splitLines(unified)) {
        if (decimals >= 0)
            line = roundNumbers(line, decimals);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        // Each line gets a newline, the last one too, so texts that differ just in their final
        // newline come out equal.
        out += line;
        out += '\n';
    }
    return out;
}

std::string firstDifference(const std::string& expected, const std::string& actual)
{
    const std::vector<std::string> a = splitLines(expected);
    const std::vector<std::string> b = splitLines(actual);
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string* x = i < a.size() ? &a[i] : nullptr;
        const std::string* y = i < b.size() ? &b[i] : nullptr;
        if (x && y && *x == *y)
            continue;
        std::ostringstream s;
        s << "line " << (i + 1) << ":\n  expected: " << (x ? *x : "<end>") << "\n  actual:   " << (y ? *y : "<end>");
        return s.str();
    }
    return {};
}

}  // namespace e2e
