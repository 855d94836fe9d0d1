// Result-buffer nodes as the host makes them: what value a type or group code carries,
// counted allocation, and the making of the lists the host hands out.
//
// Value kinds by code: DXF groups 0-9 strings, 10-39 points, 40-59 reals, 60-79 16-bit,
// 90-99 32-bit, 100-109 strings, 110-149 points/reals, 170-179 16-bit, 210-239 points,
// 270-289 16-bit, 290-299 16-bit, 300-309 strings, 330-369 entity names, 370-409 16-bit,
// 410-419 strings, 420-429 32-bit, 999-1009 strings, 1010-1039 points, 1040-1059 reals,
// 1060-1070 16-bit, 1071 32-bit; -1, -2 entity names; -4 a string; the type codes of
// host/qvresbuf.h. Anything else is unknown. Every node made here is counted in
// qvsim::accounting().resbufNodes until qvutRelRb releases it.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "host/qvge.h"
#include "host/qvresbuf.h"

namespace qvsim {

enum class ResValueKind { Unknown, None, Real, Point, Short, Long, String, Name };

ResValueKind resValueKind(int code);

// A new zeroed node; null for an unknown code. Counted.
resbuf* newResbufNode(int code);
// A string the node will own (released with it).
wchar_t* copyResString(std::wstring_view text);
// Strings shorter than this are kept inside the node's own storage.
inline constexpr std::size_t kInlineStringChars = 24;
// That storage: right after the node, in every node newResbufNode or newResbufChain makes.
inline wchar_t* inlineStorageOf(resbuf* node) { return reinterpret_cast<wchar_t*>(node + 1); }

namespace detail {
// Copies n < kInlineStringChars characters in a few moves of fixed size, the first and
// last overlapping, never past either end: an entity list writes five short strings, and
// a call to the library's copy costs more than the characters.
inline void copyShortString(wchar_t* to, const wchar_t* from, std::size_t n)
{
    constexpr std::size_t kMove = 4;  // characters a move
    if (n >= kMove) {
        for (std::size_t i = 0; i + kMove < n; i += kMove)
            std::memcpy(to + i, from + i, kMove * sizeof(wchar_t));
        std::memcpy(to + n - kMove, from + n - kMove, kMove * sizeof(wchar_t));
    } else if (n >= 2) {
        std::memcpy(to, from, 2 * sizeof(wchar_t));
        std::memcpy(to + n - 2, from + n - 2, 2 * sizeof(wchar_t));
    } else if (n == 1) {
        to[0] = from[0];
    }
}
}  // namespace detail

// Gives a node made by newResbufNode its string: in the node's own storage when it is
// short, else a heap copy. Either way qvutRelRb releases it with the node.
inline void setResString(resbuf* node, std::wstring_view text)
{
    if (text.size() < kInlineStringChars) {
        wchar_t* s = inlineStorageOf(node);
        detail::copyShortString(s, text.data(), text.size());
        s[text.size()] = L'\0';
        node->resval.rstring = s;
        return;
    }
    node->resval.rstring = copyResString(text);
}
// True when the node's string is in its own storage: only nodes from newResbufNode.
bool hasInlineString(resbuf* node);

// `count` new zeroed nodes chained in order, for a caller that knows the length of the
// list before making it and writes each node in place (its code, its value). Counted.
resbuf* newResbufChain(std::size_t count);

// Appends nodes made elsewhere (and counted already) to a list in order.
class ResbufListBuilder {
public:
    ResbufListBuilder() = default;
    ~ResbufListBuilder();  // releases what was not taken
    ResbufListBuilder(const ResbufListBuilder&) = delete;
    ResbufListBuilder& operator=(const ResbufListBuilder&) = delete;

    ResbufListBuilder& node(resbuf* n);
    // The list; the builder lets go of it.
    resbuf* take();

private:
    resbuf* m_head = nullptr;
    resbuf* m_tail = nullptr;
};

}  // namespace qvsim
