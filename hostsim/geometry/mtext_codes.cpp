// Parsing paragraph text's inline format codes.
#include "hostsim/geometry/mtext_codes.h"

#include "hostsim/geometry/text_codes.h"

namespace qvsim {
namespace {

constexpr char32_t kNoBreakSpace = 0xA0;

int hexValue(char32_t c)
{
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    return -1;
}

bool isArgumentCode(char32_t c)
{
    switch (c) {
    case U'H': case U'W': case U'Q': case U'T': case U'A': case U'C': case U'c':
    case U'F': case U'f': case U'p':
        return true;
    default:
        return false;
    }
}

bool isToggleCode(char32_t c)
{
    switch (c) {
    case U'L': case U'l': case U'O': case U'o': case U'K': case U'k':
        return true;
    default:
        return false;
    }
}

class Parser {
public:
    explicit Parser(std::wstring_view contents) { appendCodePoints(contents, m_s); }

    std::vector<MTextParagraph> run()
    {
        m_out.emplace_back();
        while (m_i < m_s.size())
            step();
        return std::move(m_out);
    }

private:
    void step()
    {
        const char32_t c = m_s[m_i];
        switch (c) {
        case U'{': case U'}': case U'\r':
            ++m_i;
            return;
        case U'\n':
            m_out.emplace_back();
            ++m_i;
            return;
        case U'\t':
            add(U' ');
            ++m_i;
            return;
        case U'\\':
            escape();
            return;
        default:
            add(c);
            ++m_i;
        }
    }

    void escape()
    {
        if (m_i + 1 >= m_s.size()) {
            add(U'\\');
            ++m_i;
            return;
        }
        const char32_t d = m_s[m_i + 1];
        if (d == U'P' || d == U'N') {
            m_out.emplace_back();
            m_i += 2;
        } else if (d == U'~') {
            add(kNoBreakSpace);
            m_i += 2;
        } else if (d == U'\\' || d == U'{' || d == U'}') {
            add(d);
            m_i += 2;
        } else if (isToggleCode(d)) {
            m_i += 2;
        } else if (isArgumentCode(d)) {
            const std::size_t end = m_s.find(U';', m_i + 2);
            m_i = end == std::u32string::npos ? m_s.size() : end + 1;
        } else if (d == U'S') {
            stack();
        } else if (d == U'U' && unicode()) {
            // done
        } else {
            add(U'\\');
            add(d);
            m_i += 2;
        }
    }

    // \U+XXXX
    bool unicode()
    {
        if (m_i + 6 >= m_s.size() || m_s[m_i + 2] != U'+')
            return false;
        char32_t value = 0;
        for (std::size_t k = 3; k < 7; ++k) {
            const int h = hexValue(m_s[m_i + k]);
            if (h < 0)
                return false;
            value = value * 16 + static_cast<char32_t>(h);
        }
        add(value >= 0xD800 && value <= 0xDFFF ? kReplacementChar : value);
        m_i += 7;
        return true;
    }

    // \Stop/bottom; with '/', '#' or '^' between the parts; "\;" "\/" "\#" "\^" "\\"
    // inside stand for the character itself.
    void stack()
    {
        MTextPiece piece;
        piece.kind = MTextPiece::Kind::Stack;
        std::u32string* part = &piece.top;
        std::size_t i = m_i + 2;
        for (; i < m_s.size() && m_s[i] != U';'; ++i) {
            const char32_t c = m_s[i];
            if (c == U'\\' && i + 1 < m_s.size()) {
                part->push_back(m_s[++i]);
            } else if (part == &piece.top && (c == U'/' || c == U'#' || c == U'^')) {
                part = &piece.bottom;
            } else if (c != U'{' && c != U'}') {
                part->push_back(c);
            }
        }
        m_i = i < m_s.size() ? i + 1 : i;
        m_out.back().push_back(std::move(piece));
    }

    void add(char32_t c)
    {
        const MTextPiece::Kind kind = c == U' ' ? MTextPiece::Kind::Space : MTextPiece::Kind::Text;
        MTextParagraph& p = m_out.back();
        if (p.empty() || p.back().kind != kind)
            p.push_back(MTextPiece{kind, {}, {}, {}});
        p.back().text.push_back(c);
    }

    std::u32string m_s;
    std::size_t m_i = 0;
    std::vector<MTextParagraph> m_out;
};

}  // namespace

std::vector<MTextParagraph> parseMTextContents(std::wstring_view contents) { return Parser(contents).run(); }

}  // namespace qvsim
