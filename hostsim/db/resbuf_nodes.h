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

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/qvge.h"
#include "host/qvresbuf.h"
#include "hostsim/base/accounting.h"

namespace qvsim {

enum class ResValueKind { Unknown, None, Real, Point, Short, Long, String, Name };

ResValueKind resValueKind(int code);

namespace detail {
// What resValueKind answers, worked out: its table is made from this when the host is
// compiled, and so is what an entity list's shape knows of each of its groups.
constexpr ResValueKind kindOfCode(int code)
{
    switch (code) {
    case TypeNone: return ResValueKind::None;
    case TypeReal:
    case TypeAngle:
    case TypeOrient: return ResValueKind::Real;
    case TypePoint:
    case Type3dPoint: return ResValueKind::Point;
    case TypeShort: return ResValueKind::Short;
    case TypeLong: return ResValueKind::Long;
    case TypeString: return ResValueKind::String;
    case TypeEntityName:
    case TypePickSet: return ResValueKind::Name;
    case TypeDxf0: return ResValueKind::String;
    case -1:
    case -2: return ResValueKind::Name;
    case -4: return ResValueKind::String;
    default: break;
    }
    auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
    if (in(0, 9) || in(100, 109) || in(300, 309) || in(410, 419) || in(999, 1009))
        return ResValueKind::String;
    if (in(10, 39) || in(110, 139) || in(210, 239) || in(1010, 1039))
        return ResValueKind::Point;
    if (in(40, 59) || in(140, 149) || in(1040, 1059))
        return ResValueKind::Real;
    if (in(60, 79) || in(170, 179) || in(270, 299) || in(370, 409) || in(1060, 1070))
        return ResValueKind::Short;
    if (in(90, 99) || in(420, 429) || code == 1071)
        return ResValueKind::Long;
    if (in(330, 369))
        return ResValueKind::Name;
    return ResValueKind::Unknown;
}
}  // namespace detail

// A new zeroed node; null for an unknown code. Counted.
resbuf* newResbufNode(int code);
// A string the node will own (released with it).
wchar_t* copyResString(std::wstring_view text);
// Strings shorter than this are kept inside the node's own storage.
inline constexpr std::size_t kInlineStringChars = 24;
// That storage: right after the node, in every node newResbufNode or newListOfShape makes.
inline wchar_t* inlineStorageOf(resbuf* node) { return reinterpret_cast<wchar_t*>(node + 1); }
inline const wchar_t* inlineStorageOf(const resbuf* node) { return reinterpret_cast<const wchar_t*>(node + 1); }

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

// ---- entity lists: made in one piece, taken back whole ----

// The groups of a list the host hands out, in order: a list is made at its full length
// and written node by node in place, and one released as it was made (every code where
// it was, every string in its node's own storage, nothing added) holds nothing to
// release but its nodes. Such a list is kept whole, links and all, for the next list of
// its shape: a module asks for a text's list and releases it twice a command.
struct ListShape {
    std::size_t groups;
    const short* codes;
    // qvutRelRb of a list released while this shape was the one made last.
    int (*release)(resbuf* list);
};

namespace detail {
// The shape of the entity list made last, which a list released next is checked
// against, and the one list kept whole for the next of its shape. None is kept under
// AddressSanitizer or valgrind, where each node goes back on its own or marked.
struct KeptList {
    const ListShape* lastShape = nullptr;
    const ListShape* readyShape = nullptr;  // null: no list kept
    resbuf* ready = nullptr;
    resbuf* readyLast = nullptr;
};
inline constinit KeptList g_keptList{};

// newListOfShape of a shape not kept: cut from the pool's free nodes.
resbuf* newListFromPool(const ListShape& shape);
}  // namespace detail

// `shape.groups` nodes chained in order, each with its group's code word and each
// string group's address that of its node's own storage, for the caller to write every
// other byte of each value (a string too long for its node given an address of its
// own). Counted. The list kept whole, whose strings were found in their own storage
// when it came back, is handed out with no call: a module asks for a text's list two or
// four times a text.
inline resbuf* newListOfShape(const ListShape& shape)
{
#if !defined(__SANITIZE_ADDRESS__)
    detail::KeptList& k = detail::g_keptList;
    if (k.readyShape == &shape) [[likely]] {
        k.readyShape = nullptr;
        k.lastShape = &shape;
        accounting().resbufNodes += static_cast<std::int64_t>(shape.groups);
        return k.ready;
    }
#endif
    return detail::newListFromPool(shape);
}

namespace detail {
// A node's code and the bytes after it up to its value, as one word: the nodes of an
// entity list are written and compared a word at a time, the unused bytes zero.
static_assert(offsetof(resbuf, restype) == sizeof(std::uint64_t) && offsetof(resbuf, resval) == 2 * sizeof(std::uint64_t),
              "a node's code word lies between its link and its value");
static_assert(std::endian::native == std::endian::little, "a code is the low bytes of its word");
constexpr std::uint64_t codeWord(short code) { return static_cast<std::uint16_t>(code); }
inline std::uint64_t codeWordOf(const resbuf* n)
{
    std::uint64_t w;
    std::memcpy(&w, reinterpret_cast<const char*>(n) + offsetof(resbuf, restype), sizeof w);
    return w;
}
inline void setCodeWord(resbuf* n, short code)
{
    const std::uint64_t w = codeWord(code);
    std::memcpy(reinterpret_cast<char*>(n) + offsetof(resbuf, restype), &w, sizeof w);
}

// qvutRelRb of any list.
int releaseList(resbuf* list);
// qvutRelRb of a list of `shape` found whole, `last` its last node.
int keepWholeList(resbuf* list, resbuf* last, const ListShape& shape);
// The same, inline where no list is kept yet (most often: the kept one was handed out
// and is the one coming back).
inline int keepWholeListInline(resbuf* list, resbuf* last, const ListShape& shape)
{
#if !defined(__SANITIZE_ADDRESS__)
    KeptList& k = g_keptList;
    if (!k.readyShape) [[likely]] {
        k.ready = list;
        k.readyLast = last;
        k.readyShape = &shape;
        accounting().resbufNodes -= static_cast<std::int64_t>(shape.groups);
        return ResultNormal;
    }
#endif
    return keepWholeList(list, last, shape);
}
}  // namespace detail

// The shape of a list whose groups are `Codes`. A list released while it is the shape
// made last is checked against it one node after another with no loop and no table; a
// list it is not goes the way of any list.
template <short... Codes>
class EntityListShape {
    static constexpr short kCodes[] = {Codes...};

    template <short Code>
    static bool asMade(const resbuf* n)
    {
        if (detail::codeWordOf(n) != detail::codeWord(Code))
            return false;
        if constexpr (detail::kindOfCode(Code) == ResValueKind::String)
            return n->resval.rstring == inlineStorageOf(n);
        return true;
    }
    template <short First, short... Rest>
    static int releaseAs(resbuf* list)
    {
        resbuf* n = list;
        if (asMade<First>(n) && (((n = n->rbnext) && asMade<Rest>(n)) && ...) && !n->rbnext)
            return detail::keepWholeListInline(list, n, shape);
        return detail::releaseList(list);
    }
    static int release(resbuf* list) { return releaseAs<Codes...>(list); }

public:
    static constexpr ListShape shape{sizeof...(Codes), kCodes, &release};
};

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
