// The resource-script reader of rcgen: a lexer with the few preprocessor directives a
// string table needs, and the STRINGTABLE grammar.
#include "platform/win32/tools/rc_string_table.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/win32/utf8.h"

namespace qvwin::rc {

namespace {

// Reads a resource script into string ids and their UTF-8 texts, sorted by id. A Lexer hands
// tokens to the Parser on demand and, while skipping to the next token, carries out directives by
// calling back into the Parser, which holds the macros, the code page flag and the ids seen.
// Included files and macro bodies get a nested Lexer on that same Parser, so order counts: a name
// or code page must be set before the text that needs it. Script faults are thrown as ParseError,
// which parseStringTable turns into false and a message.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Also what stops a header that includes itself: sixteen levels below the script are read, the
// seventeenth is refused.
constexpr int kMaxIncludeDepth = 16;
constexpr std::size_t kMaxUtf16Units = 0xFFFF;

struct Token {
    enum class Kind { End, Name, Number, String, Punct };
    // A default token is the end token, which is what lex answers once the text runs out.
    Kind kind = Kind::End;
    std::string text;         // the name, the punctuation or the string's bytes
    std::int64_t number = 0;
    int line = 0;
};

// The body stays unparsed text and is evaluated at each use, so names inside it take the values
// they have at that use, not at the definition.
struct Macro {
    std::string body;
    std::string where;  // file:line of the definition
};

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }
// For hex digits only: setting bit 0x20 turns capitals into small letters, so 'F' becomes 'f' and
// gives 15.
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// Counts a character past 0xFFFF as the two units of its surrogate pair, so a string of one
// U+1F600 has length 2 even where wchar_t holds it whole.
std::size_t utf16Units(const std::wstring& text)
{
    std::size_t n = 0;
    for (wchar_t c : text)
        n += static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
    return n;
}

class Parser;

// Turns one file's text (or a macro's body) into tokens; in a file it also carries out
// the directives it meets at the start of a line.
class Lexer {
public:
    // The text is held by reference and must outlive the lexer; a macro's body in the parser's map
    // and a header's text in include both do.
    Lexer(Parser& parser, std::string path, const std::string& text, bool directives)
        : m_parser(parser), m_path(std::move(path)), m_text(text), m_directives(directives)
    {
    }

    const std::string& path() const { return m_path; }
    // A macro's body has no lines of its own: its faults are told at the place of use.
    std::string where(int line) const { return m_directives ? m_path + ":" + std::to_string(line) : m_path; }
    // Never returning is what lets lex, escape and term end in a fault without answering a value.
    [[noreturn]] void fail(int line, const std::string& message) const { throw ParseError(where(line) + ": " + message); }

    // Looking ahead can carry out directives and read whole headers, since lex does both on its
    // way to a token. The reference holds the newest token and changes with the next lex.
    const Token& peek()
    {
        if (!m_hasPeeked) {
            m_peeked = lex();
            m_hasPeeked = true;
        }
        return m_peeked;
    }

    // Answers a copy, so a caller's token survives later peeks.
    Token next()
    {
        peek();
        m_hasPeeked = false;
        return m_peeked;
    }

private:
    // Past the end reads as NUL, so looking one or two characters ahead needs no bounds check. A
    // NUL in the text looks the same, which is why loops that may cross one ask atEnd.
    char at(std::size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }
    bool atEnd() const { return m_pos >= m_text.size(); }

    Token lex();
    void skipSpaceAndComments();
    void directive();
    Token stringLiteral(int line);
    Token numberLiteral(int line);
    char escape(int line);

    Parser& m_parser;
    // For a macro's body this is a description of the place of use and of the definition, not a
    // file name.
    std::string m_path;
    const std::string& m_text;
    bool m_directives;
    std::size_t m_pos = 0;
    int m_line = 1;
    bool m_lineStart = true;  // nothing but blanks since the last newline
    Token m_peeked;
    bool m_hasPeeked = false;
};

class Parser {
public:
    explicit Parser(const IncludeReader& includes) : m_includes(includes) {}

    void script(const std::string& path, const std::string& text);
    void include(const std::string& name, const Lexer& from, int line);
    void define(const std::string& name, const std::string& body, const std::string& where, const Lexer& at, int line);
    // Erasing an unknown name does nothing, so #undef of a name never defined is accepted.
    void undefine(const std::string& name) { m_macros.erase(name); }
    void setCodePage(std::int64_t page, const Lexer& at, int line);
    bool utf8() const { return m_utf8; }

    // Empties the parser, hence the call on an rvalue. Scripts may list ids in any order while
    // encodeStringTable wants them sorted; entry has already refused duplicates.
    StringTable result() &&
    {
        std::sort(m_table.entries.begin(), m_table.entries.end(),
                  [](const auto& a, const auto& b) { return a.id < b.id; });
        return std::move(m_table);
    }

private:
    void header(const std::string& path, const std::string& text);
    void stringTable(Lexer& lex);
    void entry(Lexer& lex, const Token& first);
    std::int64_t expression(Lexer& lex, const Token& first);
    std::int64_t term(Lexer& lex, const Token& t);
    std::int64_t macroValue(const std::string& name, Lexer& at, int line);

    const IncludeReader& m_includes;
    StringTable m_table;
    std::map<std::string, Macro> m_macros;
    // Names whose bodies are being evaluated right now; meeting one again means a cycle, such as A
    // using B and B using A.
    std::set<std::string> m_expanding;
    // Where each id was first given, for the message about a second one.
    std::map<std::uint16_t, std::string> m_idWhere;
    int m_depth = 0;
    bool m_utf8 = false;
};

// ---- lexer -----------------------------------------------------------------------

void Lexer::skipSpaceAndComments()
{
    while (!atEnd()) {
        const char c = at(m_pos);
        if (c == '\n') {
            ++m_line;
            ++m_pos;
            // Blanks and comments leave this flag set, so a directive may follow a comment on its
            // line; lex clears it at the first real token.
            m_lineStart = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++m_pos;
        } else if (c == '/' && at(m_pos + 1) == '/') {
            while (!atEnd() && at(m_pos) != '\n')
                ++m_pos;
        } else if (c == '/' && at(m_pos + 1) == '*') {
            const int startLine = m_line;
            m_pos += 2;
            while (!atEnd() && !(at(m_pos) == '*' && at(m_pos + 1) == '/')) {
                if (at(m_pos) == '\n')
                    ++m_line;
                ++m_pos;
            }
            if (atEnd())
                fail(startLine, "unterminated comment");
            m_pos += 2;
        } else if (c == '#' && m_lineStart && m_directives) {
            // Leaves the position at the newline or the end, so the loop goes on and counts that
            // line itself.
            directive();
        } else {
            return;
        }
    }
}

Token Lexer::lex()
{
    skipSpaceAndComments();
    Token t;
    // Taken after the skipping, so it is the line the token starts on.
    t.line = m_line;
    if (atEnd())
        return t;
    m_lineStart = false;
    const char c = at(m_pos);
    // Tested before names, because L would otherwise be read as a name with a string after it.
    if (c == 'L' && at(m_pos + 1) == '"')
        fail(m_line, "L\"...\" strings come out garbled from windres: write a narrow \"...\" string "
                     "(UTF-8, with #pragma code_page(65001))");
    if (isNameStart(c)) {
        t.kind = Token::Kind::Name;
        while (isNameChar(at(m_pos)))
            t.text.push_back(at(m_pos++));
        return t;
    }
    if (isDigit(c))
        return numberLiteral(m_line);
    if (c == '"') {
        ++m_pos;
        return stringLiteral(m_line);
    }
    if (c == ',' || c == '{' || c == '}' || c == '(' || c == ')' || c == '+' || c == '-' || c == '|') {
        t.kind = Token::Kind::Punct;
        t.text = std::string(1, c);
        ++m_pos;
        return t;
    }
    if (c == '#')
        fail(m_line, "a directive must start its line");
    fail(m_line, std::string("unexpected character '") + c + "'");
}

Token Lexer::numberLiteral(int line)
{
    Token t;
    t.kind = Token::Kind::Number;
    t.line = line;
    const std::size_t start = m_pos;
    std::uint64_t value = 0;
    // Checked after every digit: a value that passed fits 32 bits, so one more digit cannot
    // overflow the 64-bit sum however long the number is.
    const auto add = [&](unsigned base, int digit) {
        value = value * base + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFu)
            fail(line, "number too large");
    };
    if (at(m_pos) == '0' && (at(m_pos + 1) == 'x' || at(m_pos + 1) == 'X')) {
        m_pos += 2;
        if (!isHexDigit(at(m_pos)))
            fail(line, "hex number without digits");
        while (isHexDigit(at(m_pos)))
            add(16, hexValue(at(m_pos++)));
    } else {
        while (isDigit(at(m_pos)))
            add(10, at(m_pos++) - '0');
        // A lone 0 has length 1 and passes, 010 does not. The suffix is not yet counted, so 0u
        // passes too.
        if (m_pos - start > 1 && m_text[start] == '0')
            fail(line, "a number with a leading zero reads as octal in C and as decimal in some resource "
                       "compilers: write it without");
    }
    // Suffixes are dropped in any number and order and do not change the value; a name character
    // left after them, as in 12ab, makes the number malformed.
    while (at(m_pos) == 'u' || at(m_pos) == 'U' || at(m_pos) == 'l' || at(m_pos) == 'L')
        ++m_pos;
    if (isNameChar(at(m_pos)))
        fail(line, "malformed number");
    t.number = static_cast<std::int64_t>(value);
    t.text = m_text.substr(start, m_pos - start);
    return t;
}

// The escapes that windres and the Windows resource compiler read alike; the others
// are refused, each for its own reason.
char Lexer::escape(int line)
{
    const char c = at(m_pos++);
    switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    case '\\': return '\\';
    case '"':
        fail(line, "write \"\" for a quote: \\\" is not read alike by every resource compiler");
    case 'a':
        fail(line, "\\a comes out as a backspace from windres: write \\x07 or \\007");
    case '\'':
    case '?':
        fail(line, std::string("\\") + c + " is not an escape for windres: write the character itself");
    case 'x': {
        int value = 0, digits = 0;
        // Stops at two digits so that the check below can see a third and refuse it.
        for (; digits < 2 && isHexDigit(at(m_pos)); ++digits)
            value = value * 16 + hexValue(at(m_pos++));
        if (digits == 0)
            fail(line, "\\x without hex digits");
        if (isHexDigit(at(m_pos)))
            fail(line, "\\x takes two hex digits here; a third one reads differently in other compilers");
        // This is one raw byte, not a character: past 0x7F it must form UTF-8 with its neighbours,
        // as \xC3\xA9 does, or stringLiteral refuses the string.
        return static_cast<char>(value);
    }
    default:
        if (isOctalDigit(c)) {
            // The first digit is already taken, so at most two more follow: \101 gives 65, and
            // \400 gives 256, which is refused.
            int value = c - '0';
            for (int digits = 1; digits < 3 && isOctalDigit(at(m_pos)); ++digits)
                value = value * 8 + (at(m_pos++) - '0');
            if (value > 0xFF)
                fail(line, "octal escape past \\377");
            return static_cast<char>(value);
        }
        if (c == '\n' || c == '\0')
            fail(line, "unterminated string");
        fail(line, std::string("unknown escape \\") + c);
    }
}

// Enters after the opening quote and gathers bytes up to the closing one. Its checks run on the
// finished bytes, so text built from escapes is held to the same rules as text written plainly.
Token Lexer::stringLiteral(int line)
{
    Token t;
    t.kind = Token::Kind::String;
    t.line = line;
    for (;;) {
        // A string must close on its own line; a backslash before the newline does not continue
        // it, since escape refuses that.
        if (atEnd() || at(m_pos) == '\n')
            fail(line, "unterminated string");
        const char c = at(m_pos++);
        if (c == '"') {
            if (at(m_pos) != '"')
                break;
            ++m_pos;  // "" is a quote
            t.text.push_back('"');
        } else if (c == '\\') {
            t.text.push_back(escape(line));
        } else {
            t.text.push_back(c);
        }
    }
    if (t.text.find('\0') != std::string::npos)
        fail(line, "a string table entry cannot hold a NUL character");
    const bool ascii =
        std::all_of(t.text.begin(), t.text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    if (!ascii && !m_parser.utf8())
        fail(line, "characters past ASCII need #pragma code_page(65001) before them");
    // Decoded only to check the text and measure it; the token keeps the UTF-8 bytes.
    std::wstring wide;
    if (!decodeUtf8(t.text, wide))
        fail(line, "malformed UTF-8 in string");
    if (utf16Units(wide) > kMaxUtf16Units)
        fail(line, "string longer than a string table entry holds (65535 UTF-16 units)");
    return t;
}

// Reads a directive line (with its continuations), without its comments, and carries it out.
void Lexer::directive()
{
    // Kept for messages, because continuations move m_line on while the directive is gathered.
    const int line = m_line;
    ++m_pos;  // '#'
    std::string text;
    bool inQuotes = false;
    while (!atEnd() && at(m_pos) != '\n') {
        const char c = at(m_pos);
        // The backslash and line end vanish without leaving a space, so a name split across two
        // lines is joined again.
        if (c == '\\' && (at(m_pos + 1) == '\n' || (at(m_pos + 1) == '\r' && at(m_pos + 2) == '\n'))) {
            m_pos += at(m_pos + 1) == '\n' ? 2 : 3;
            ++m_line;
            continue;
        }
        // Keeps the slashes of a quoted path such as "a//b.h" from being taken as a comment.
        if (c == '"')
            inQuotes = !inQuotes;
        if (!inQuotes && c == '/' && at(m_pos + 1) == '/') {
            while (!atEnd() && at(m_pos) != '\n')
                ++m_pos;
            break;
        }
        if (!inQuotes && c == '/' && at(m_pos + 1) == '*') {
            const std::size_t close = m_text.find("*/", m_pos + 2);
            const std::size_t eol = m_text.find('\n', m_pos);
            if (close == std::string::npos || (eol != std::string::npos && close > eol))
                fail(line, "a comment inside a directive must end on its line");
            m_pos = close + 2;
            // The comment becomes a space so that the words on either side of it stay apart.
            text.push_back(' ');
            continue;
        }
        // Tabs and carriage returns become spaces, so the trimming and searching below need to
        // know one blank only.
        text.push_back(c == '\t' || c == '\r' ? ' ' : c);
        ++m_pos;
    }

    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return;  // the null directive
    std::size_t j = i;
    while (j < text.size() && isNameChar(text[j]))
        ++j;
    const std::string keyword = text.substr(i, j - i);
    std::string rest = text.substr(j);
    const auto trim = [](std::string s) {
        const std::size_t a = s.find_first_not_of(' ');
        if (a == std::string::npos)
            return std::string();
        return s.substr(a, s.find_last_not_of(' ') - a + 1);
    };
    rest = trim(rest);

    if (keyword == "define") {
        std::size_t k = 0;
        while (k < rest.size() && isNameChar(rest[k]))
            ++k;
        const std::string name = rest.substr(0, k);
        if (name.empty() || !isNameStart(name[0]))
            fail(line, "#define without a name");
        // Only a parenthesis touching the name makes a function-like macro: A(x) is refused, while
        // A (1) defines A with the body (1).
        if (k < rest.size() && rest[k] == '(')
            fail(line, "function-like macros are not supported");
        m_parser.define(name, trim(rest.substr(k)), where(line), *this, line);
    } else if (keyword == "undef") {
        m_parser.undefine(rest);
    } else if (keyword == "include") {
        // The length test comes first because a single quote character would be both front and
        // back.
        if (rest.size() < 2 || !((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>')))
            fail(line, "#include takes \"file\" or <file>");
        m_parser.include(rest.substr(1, rest.size() - 2), *this, line);
    } else if (keyword == "pragma") {
        std::string compact;
        // Spaces are dropped so that code_page ( 65001 ) matches like the compact form.
        for (char c : rest)
            if (c != ' ')
                compact.push_back(c);
        if (compact == "once")
            return;  // a header read twice only defines the same names again
        const std::string prefix = "code_page(";
        if (compact.rfind(prefix, 0) == 0 && compact.back() == ')') {
            // The prefix has 10 characters and the closing parenthesis 1, so the 16 of
            // code_page(65001) leave the 5 digits.
            const std::string number = compact.substr(prefix.size(), compact.size() - prefix.size() - 1);
            if (number.empty() || !std::all_of(number.begin(), number.end(), isDigit))
                fail(line, "only #pragma code_page(65001) is supported");
            m_parser.setCodePage(std::stoll(number), *this, line);
            return;
        }
        fail(line, "unknown #pragma " + rest);
    } else {
        fail(line, "#" + keyword + " is not supported here (only #define, #undef, #include, #pragma)");
    }
}

// ---- parser ----------------------------------------------------------------------

void Parser::setCodePage(std::int64_t page, const Lexer& at, int line)
{
    if (page != 65001)
        at.fail(line, "only #pragma code_page(65001) is supported");
    m_utf8 = true;
}

void Parser::define(const std::string& name, const std::string& body, const std::string& where, const Lexer& at,
                    int line)
{
    const auto known = m_macros.find(name);
    // Bodies are compared as text, so repeating a definition word for word is accepted, but 1 and
    // 0x1 clash although their values are equal.
    if (known != m_macros.end() && known->second.body != body)
        at.fail(line, name + " is defined again with another value (first at " + known->second.where + ")");
    if (known == m_macros.end())
        m_macros.emplace(name, Macro{body, where});
}

void Parser::include(const std::string& name, const Lexer& from, int line)
{
    if (m_depth >= kMaxIncludeDepth)
        from.fail(line, "#include nested too deep");
    std::string path, text;
    // An empty reader is tested before the call, so a parse without one refuses every #include
    // instead of calling nothing.
    if (!m_includes || !m_includes(name, from.path(), path, text))
        from.fail(line, "cannot find #include \"" + name + "\"");
    ++m_depth;
    // Runs to its end inside the outer lexer's skipping, so the header's names are known before
    // the outer file's next token. The local `text` has to live until then.
    header(path, text);
    --m_depth;
}

void Parser::header(const std::string& path, const std::string& text)
{
    // Added in reading order, the script first; a header included twice is listed twice.
    m_table.filesRead.push_back(path);
    Lexer lex(*this, path, text, true);
    // One call reads the whole header: the lexer carries out each directive while looking for a
    // first token, and finding none means it reached the end.
    const Token t = lex.next();
    if (t.kind != Token::Kind::End)
        lex.fail(t.line, "an included header may hold only preprocessor lines");
}

void Parser::script(const std::string& path, const std::string& text)
{
    m_table.filesRead.push_back(path);
    Lexer lex(*this, path, text, true);
    for (Token t = lex.next(); t.kind != Token::Kind::End; t = lex.next()) {
        if (t.kind == Token::Kind::Name && t.text == "STRINGTABLE")
            stringTable(lex);
        else if (t.kind == Token::Kind::Name && t.text == "LANGUAGE")
            lex.fail(t.line, "LANGUAGE is not supported: one string table per script");
        else
            lex.fail(t.line, "only STRINGTABLE resources are supported, found '" + t.text + "'");
    }
}

void Parser::stringTable(Lexer& lex)
{
    // These words are accepted and skipped; they have no effect on the table.
    static const std::set<std::string> kMemoryOptions = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE",
                                                         "IMPURE", "PRELOAD", "LOADONCALL", "SHARED",
                                                         "NONSHARED"};
    Token t = lex.next();
    while (t.kind == Token::Kind::Name && kMemoryOptions.count(t.text))
        t = lex.next();
    if (t.kind == Token::Kind::Name && (t.text == "LANGUAGE" || t.text == "CHARACTERISTICS" || t.text == "VERSION"))
        lex.fail(t.line, t.text + " is not supported on a STRINGTABLE here");
    if (!((t.kind == Token::Kind::Name && t.text == "BEGIN") || (t.kind == Token::Kind::Punct && t.text == "{")))
        lex.fail(t.line, "STRINGTABLE needs BEGIN or {");
    for (t = lex.next();; t = lex.next()) {
        if (t.kind == Token::Kind::End)
            lex.fail(t.line, "STRINGTABLE without END");
        // Tested before entry, so these words close the table even if a macro has the same name.
        if ((t.kind == Token::Kind::Name && t.text == "END") || (t.kind == Token::Kind::Punct && t.text == "}"))
            return;
        entry(lex, t);
    }
}

void Parser::entry(Lexer& lex, const Token& first)
{
    if (first.kind == Token::Kind::String)
        lex.fail(first.line, "a string without an id");
    // Stops before the first token that is no operator, leaving the comma or the string to be read
    // below.
    const std::int64_t id = expression(lex, first);
    // Has to come before the casts to 16 bits, which would turn 65536 into 0.
    if (id < 0 || id > 0xFFFF)
        lex.fail(first.line, "string id " + std::to_string(id) + " is outside 0..65535");
    // The comma is optional: 5 "x" and 5, "x" give the same entry.
    if (lex.peek().kind == Token::Kind::Punct && lex.peek().text == ",")
        lex.next();
    const Token text = lex.next();
    if (text.kind != Token::Kind::String)
        lex.fail(text.line, "expected a string after string id " + std::to_string(id));
    if (lex.peek().kind == Token::Kind::String)
        lex.fail(lex.peek().line, "adjacent strings are not joined in a string table: write one string");

    // Ids are compared by value, so two names that both stand for 5 clash. emplace keeps the first
    // place, which the message then shows.
    const auto [known, added] = m_idWhere.emplace(static_cast<std::uint16_t>(id), lex.where(first.line));
    if (!added)
        lex.fail(first.line, "string id " + std::to_string(id) + " defined twice (first at " + known->second + ")");
    m_table.entries.push_back({static_cast<std::uint16_t>(id), text.text});
}

// expression := term (('+' | '-' | '|') term)*, starting with the token `first`.
std::int64_t Parser::expression(Lexer& lex, const Token& first)
{
    // The operators share one rank and apply from left to right: 10 - 2 + 1 is 9, and 1 | 2 + 1 is
    // 4.
    std::int64_t value = term(lex, first);
    while (lex.peek().kind == Token::Kind::Punct &&
           (lex.peek().text == "+" || lex.peek().text == "-" || lex.peek().text == "|")) {
        const char op = lex.next().text[0];
        const std::int64_t rhs = term(lex, lex.next());
        value = op == '+' ? value + rhs : op == '-' ? value - rhs : (value | rhs);
    }
    return value;
}

// term := number | name | '-' term | '(' expression ')'
std::int64_t Parser::term(Lexer& lex, const Token& t)
{
    if (t.kind == Token::Kind::Number)
        return t.number;
    // Resolved before the next token is read, so an #undef on the following line comes too late to
    // affect it.
    if (t.kind == Token::Kind::Name)
        return macroValue(t.text, lex, t.line);
    // The minus takes one term, so -2 + 5 is 3. Values below zero are fine on the way; entry
    // checks the final id.
    if (t.kind == Token::Kind::Punct && t.text == "-")
        return -term(lex, lex.next());
    if (t.kind == Token::Kind::Punct && t.text == "(") {
        const std::int64_t value = expression(lex, lex.next());
        const Token close = lex.next();
        if (close.kind != Token::Kind::Punct || close.text != ")")
            lex.fail(close.line, "missing )");
        return value;
    }
    lex.fail(t.line, "expected a number or a name, found '" + t.text + "'");
}

// Evaluates the body as an expression of its own, so it acts as if in parentheses: with A defined
// as 2 + 1, 10 - A is 7.
std::int64_t Parser::macroValue(const std::string& name, Lexer& at, int line)
{
    const auto macro = m_macros.find(name);
    if (macro == m_macros.end())
        at.fail(line, name + " is not defined");
    if (macro->second.body.empty())
        at.fail(line, name + " is defined without a value");
    // Must precede the evaluation below, or a macro naming itself would recurse without end.
    if (!m_expanding.insert(name).second)
        at.fail(line, name + " is defined in terms of itself");
    // Directives are off, so evaluating cannot define or undefine anything and the body it refers
    // to stays in place. Nested uses extend the path, so a fault deep inside tells each step that
    // led to it.
    Lexer body(*this, at.where(line) + ": in the value of " + name + " (defined at " + macro->second.where + ")",
               macro->second.body, false);
    const std::int64_t value = expression(body, body.next());
    // Catches leftovers after a complete expression, such as the 6 in a body of 5 6.
    if (body.peek().kind != Token::Kind::End)
        at.fail(line, name + " is not a number (" + macro->second.body + ")");
    // Lets the same name be used again, as in A + A. A fault skips this, but it also ends the
    // parse.
    m_expanding.erase(name);
    return value;
}

}  // namespace

// `table` is replaced only on success and `error` is set only on a script fault; the other one
// keeps what it held. Exceptions of other types, such as std::bad_alloc, pass on to the caller.
bool parseStringTable(const std::string& scriptPath, const std::string& scriptText, const IncludeReader& includes,
                      StringTable& table, std::string& error)
{
    try {
        Parser parser(includes);
        parser.script(scriptPath, scriptText);
        table = std::move(parser).result();
        return true;
    } catch (const ParseError& e) {
        error = e.what();
        return false;
    }
}

}  // namespace qvwin::rc
