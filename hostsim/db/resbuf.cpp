// Result-buffer lists: building, single nodes, releasing, and their accounting.
#include <array>
#include <cstddef>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "hostsim/base/accounting.h"
#include "hostsim/db/resbuf_nodes.h"
#include "hostsim/db/near_globals.h"
#include "hostsim/faults/faults.h"

// A build for counting instructions under valgrind sets QVHX_HAVE_MEMCHECK=0, so the
// marks do not count.
#if !defined(QVHX_HAVE_MEMCHECK) && defined(__has_include)
#  if __has_include(<valgrind/memcheck.h>)
#    include <valgrind/memcheck.h>
#    define QVHX_HAVE_MEMCHECK 1
#  endif
#endif
#ifndef QVHX_HAVE_MEMCHECK
#  define QVHX_HAVE_MEMCHECK 0
#endif

namespace qvsim {

namespace {

// Every node made and released asks this: the group codes are looked up in a table
// made when the host is compiled.
constexpr int kTableFirst = -5, kTableLast = 1071;
constexpr auto kKindTable = [] {
    std::array<ResValueKind, kTableLast - kTableFirst + 1> t{};
    for (int c = kTableFirst; c <= kTableLast; ++c)
        t[static_cast<std::size_t>(c - kTableFirst)] = detail::kindOfCode(c);
    return t;
}();

}  // namespace


ResValueKind resValueKind(int code)
{
    if (code >= kTableFirst && code <= kTableLast)
        return kKindTable[static_cast<std::size_t>(code - kTableFirst)];
    return detail::kindOfCode(code);
}

namespace {

// Nodes come and go by the dozen for every entity list and coordinate translation, so
// released ones are kept for reuse instead of going back to the allocator. Each slot
// has room after its node for a short string, so that the type name, handle, layer,
// style and most texts of an entity list cost no allocation of their own; a longer
// string, or one a caller put into the node, is on the heap and released as before.
// Free slots are chained through their nodes' own rbnext, so that a released list
// goes back whole, in one step. Under AddressSanitizer every slot is its own
// allocation, so that a module reading a node it has released is still caught.
struct Slot {
    resbuf node;
    wchar_t text[kInlineStringChars];
};
static_assert(offsetof(Slot, node) == 0, "a node's address is its slot's");
static_assert(offsetof(Slot, text) == sizeof(resbuf), "a node's string storage is inlineStorageOf's");

#if defined(__SANITIZE_ADDRESS__)
Slot* slotOf(resbuf* n) { return reinterpret_cast<Slot*>(n); }
resbuf* takeNode() { return &(new Slot)->node; }
// The nodes from `head` to `last` along rbnext.
void giveList(resbuf* head, resbuf* last)
{
    for (resbuf* n = head;;) {
        resbuf* next = n->rbnext;
        const bool end = n == last;
        delete slotOf(n);
        if (end)
            break;
        n = next;
    }
}
#else
constexpr std::size_t kChunk = 1024;
constinit resbuf* g_free = nullptr;  // no guard on the way in; nothing to destroy at exit

// Under valgrind a slot on the free list is marked unreadable, so that memcheck still
// reports a module that reads a node (or its string) after releasing it. Whether it
// runs under valgrind is asked once: outside it the marks cost a test, not a request.
// The requests live out of line, so that the path taken outside valgrind stays a few
// instructions with no stack frame of their own.
#if QVHX_HAVE_MEMCHECK
bool underValgrind()
{
    return RUNNING_ON_VALGRIND != 0;
}
const bool g_underValgrind = underValgrind();
[[gnu::noinline, gnu::cold]] void markFreed(resbuf* n) { (void)VALGRIND_MAKE_MEM_NOACCESS(n, sizeof(Slot)); }
[[gnu::noinline, gnu::cold]] void markTaken(resbuf* n) { (void)VALGRIND_MAKE_MEM_UNDEFINED(n, sizeof(Slot)); }
[[gnu::noinline, gnu::cold]] void markLink(resbuf* n) { (void)VALGRIND_MAKE_MEM_DEFINED(&n->rbnext, sizeof n->rbnext); }
#else
constexpr bool g_underValgrind = false;
void markFreed(resbuf*) {}
void markTaken(resbuf*) {}
void markLink(resbuf*) {}
#endif

// A new chunk of free slots. The chunks are kept for good: a list may be released
// while the process ends. Out of line, so that taking a node stays a few instructions
// with no registers of its own to save.
[[gnu::noinline, gnu::cold]] resbuf* grow()
{
    static auto* chunks = new std::vector<std::unique_ptr<Slot[]>>;
    auto chunk = std::make_unique<Slot[]>(kChunk);
    for (std::size_t i = 0; i < kChunk; ++i)
        chunk[i].node.rbnext = i + 1 < kChunk ? &chunk[i + 1].node : nullptr;
    chunks->push_back(std::move(chunk));
    if (g_underValgrind)
        for (std::size_t i = 0; i < kChunk; ++i)
            markFreed(&chunks->back()[i].node);
    return &chunks->back()[0].node;
}

inline resbuf* takeNode()
{
    if (!g_free) [[unlikely]]
        g_free = grow();
    resbuf* n = g_free;
    if (g_underValgrind)
        markLink(n);
    g_free = n->rbnext;
    if (g_underValgrind)
        markTaken(n);
    return n;
}

// The nodes from `head` to `last` along rbnext: they are chained already, so the whole
// run goes onto the free list at once.
void giveList(resbuf* head, resbuf* last)
{
    if (g_underValgrind) {
        for (resbuf* n = head;;) {
            resbuf* next = n->rbnext;
            const bool end = n == last;
            n->rbnext = g_free;
            g_free = n;
            markFreed(n);
            if (end)
                break;
            n = next;
        }
        return;
    }
    last->rbnext = g_free;
    g_free = head;
}
#endif

}  // namespace

namespace {

// The nodes of one-node lists of a short or a name released as qvutNewRb made them (the
// link null, the code word the code's, its spare bytes zero), kept apart for the next
// node of their code: a module makes and releases two for every point it translates.
// Handed out again, such a node needs its value zeroed, nothing more. They are chained
// through their values' first word, which a node handed out has zero. None is kept under
// AddressSanitizer (every node is its own allocation) or valgrind (a released node is
// marked): the lists then stay empty, and an empty list is the test that sends a node the
// general way.
struct ReadyNodes {
    resbuf* shortCodes = nullptr;  // TypeShort
    resbuf* names = nullptr;       // TypeEntityName
};
constinit ReadyNodes g_ready{};
#if !defined(__SANITIZE_ADDRESS__)

inline resbuf* readyLinkOf(const resbuf* n)
{
    resbuf* link;
    std::memcpy(&link, &n->resval, sizeof link);
    return link;
}

// A ready node of the list, its value zeroed and counted; null when the list is empty.
[[gnu::always_inline]] inline resbuf* takeReady(resbuf*& ready)
{
    resbuf* n = ready;
    if (!n) [[unlikely]]
        return nullptr;
    ready = readyLinkOf(n);
    std::memset(&n->resval, 0, sizeof n->resval);
    ++accounting().resbufNodes;
    return n;
}

// A released node as qvutNewRb made it back onto its code's list.
[[gnu::always_inline]] inline void keepReady(resbuf*& ready, resbuf* n)
{
    std::memcpy(&n->resval, &ready, sizeof ready);
    ready = n;
    --accounting().resbufNodes;
}
#endif

// A node just taken made ready for its caller: zeroed, its code set, counted.
inline resbuf* readyNode(resbuf* n, int code)
{
    std::memset(n, 0, sizeof(resbuf));
    n->restype = static_cast<short>(code);
    ++accounting().resbufNodes;
    return n;
}

// Taking a node the slow way: a refill of the pool, or under valgrind's marks.
[[gnu::noinline]] resbuf* takeZeroedNode(int code) { return readyNode(takeNode(), code); }

}  // namespace

resbuf* newResbufNode(int code)
{
    // The two codes of a coordinate system's one-node list (two for every translation a
    // module asks for) are known, and stored as they are; most often a node of the code
    // made before and released as it was made is ready.
    if (code == TypeShort) {
#if !defined(__SANITIZE_ADDRESS__)
        if (resbuf* n = takeReady(g_ready.shortCodes)) [[likely]]
            return n;
#endif
    } else if (code == TypeEntityName) {
#if !defined(__SANITIZE_ADDRESS__)
        if (resbuf* n = takeReady(g_ready.names)) [[likely]]
            return n;
#endif
    } else {
        if (resValueKind(code) == ResValueKind::Unknown)
            return nullptr;
        // Group 0 handed over as its own type code is stored as the group itself.
        code = code == TypeDxf0 ? 0 : code;
    }
#if defined(__SANITIZE_ADDRESS__)
    return takeZeroedNode(code);
#else
    // A node from the pool with nothing to mark takes no call: modules make one or two
    // for every coordinate translation.
    resbuf* n = g_free;
    if (!n || g_underValgrind) [[unlikely]]
        return takeZeroedNode(code);
    g_free = n->rbnext;
    return readyNode(n, code);
#endif
}

namespace {

// Node by node, for a pool that must refill or mark as it goes.
[[gnu::noinline]] resbuf* takeChainNodeByNode(std::size_t count)
{
    resbuf* head = nullptr;
    resbuf** link = &head;
    std::size_t made = 0;
    try {
        for (; made < count; ++made) {
            resbuf* n = takeNode();
            std::memset(n, 0, sizeof(resbuf));
            *link = n;
            link = &n->rbnext;
        }
    } catch (...) {
        accounting().resbufNodes += static_cast<std::int64_t>(made);
        qvutRelRb(head);  // what was taken goes back before the failure is passed on
        throw;
    }
    accounting().resbufNodes += static_cast<std::int64_t>(count);
    return head;
}

// A node of a list of a shape made as the shape has it: its group's code word, and for
// a string group the address of its own storage, which the list's writer then fills.
void makeAsShaped(resbuf* n, short code)
{
    detail::setCodeWord(n, code);
    if (resValueKind(code) == ResValueKind::String)
        n->resval.rstring = inlineStorageOf(n);
}

// The same, each node made as its group is.
[[gnu::noinline]] resbuf* takeShapeNodeByNode(const ListShape& shape)
{
    resbuf* head = takeChainNodeByNode(shape.groups);
    std::size_t i = 0;
    for (resbuf* n = head; n; n = n->rbnext)
        makeAsShaped(n, shape.codes[i++]);
    return head;
}

}  // namespace

resbuf* detail::newListFromPool(const ListShape& shape)
{
#if defined(__SANITIZE_ADDRESS__)
    return takeShapeNodeByNode(shape);
#else
    const std::size_t count = shape.groups;
    if (g_underValgrind)
        return takeShapeNodeByNode(shape);
    g_keptList.lastShape = &shape;
    // The pool's free nodes are chained already: its first `count` are the list, each
    // made as its group on the way. Short of nodes, the pool is refilled node by node.
    resbuf* last = g_free;
    if (!last)
        return takeShapeNodeByNode(shape);
    makeAsShaped(last, shape.codes[0]);
    for (std::size_t i = 1; i < count; ++i) {
        last = last->rbnext;
        if (!last)
            return takeShapeNodeByNode(shape);
        makeAsShaped(last, shape.codes[i]);
    }
    resbuf* head = g_free;
    g_free = last->rbnext;
    last->rbnext = nullptr;
    accounting().resbufNodes += static_cast<std::int64_t>(count);
    return head;
#endif
}

int detail::keepWholeList(resbuf* list, resbuf* last, const ListShape& shape)
{
#if defined(__SANITIZE_ADDRESS__)
    giveList(list, last);
#else
    // The list kept before goes back to the pool: the one just released was read last,
    // so its nodes are the ones in the cache.
    KeptList& k = g_keptList;
    if (k.readyShape)
        giveList(k.ready, k.readyLast);
    k.ready = list;
    k.readyLast = last;
    k.readyShape = &shape;
#endif
    accounting().resbufNodes -= static_cast<std::int64_t>(shape.groups);
    return ResultNormal;
}

wchar_t* copyResString(std::wstring_view text)
{
    auto* s = new wchar_t[text.size() + 1];
    text.copy(s, text.size());
    s[text.size()] = L'\0';
    return s;
}

ResbufListBuilder::~ResbufListBuilder()
{
    if (m_head)
        qvutRelRb(m_head);
}

ResbufListBuilder& ResbufListBuilder::node(resbuf* n)
{
    if (!n)
        return *this;
    n->rbnext = nullptr;
    if (m_tail)
        m_tail->rbnext = n;
    else
        m_head = n;
    m_tail = n;
    return *this;
}

resbuf* ResbufListBuilder::take()
{
    resbuf* head = m_head;
    m_head = m_tail = nullptr;
    return head;
}

}  // namespace qvsim

// ---- the host interface ---------------------------------------------------------

resbuf* qvutBuildList(int code, ...)
{
    if (qvsim::faultHit(qvsim::Fault::BuildList))
        return nullptr;
    qvsim::ResbufListBuilder list;
    va_list args;
    va_start(args, code);
    bool ok = true;
    for (; code != TypeNone; code = va_arg(args, int)) {
        resbuf* n = qvsim::newResbufNode(code);
        if (!n) {
            ok = false;  // an unknown code: the rest of the arguments cannot be read
            break;
        }
        list.node(n);
        switch (qvsim::resValueKind(code)) {
        case qvsim::ResValueKind::Real: n->resval.rreal = va_arg(args, double); break;
        case qvsim::ResValueKind::Point: {
            const double* p = va_arg(args, const double*);
            if (p) {
                n->resval.rpoint[0] = p[0];
                n->resval.rpoint[1] = p[1];
                n->resval.rpoint[2] = (code == TypePoint) ? 0.0 : p[2];
            }
            break;
        }
        case qvsim::ResValueKind::Short: n->resval.rint = static_cast<short>(va_arg(args, int)); break;
        case qvsim::ResValueKind::Long: n->resval.rlong = static_cast<std::int32_t>(va_arg(args, int)); break;
        case qvsim::ResValueKind::String: {
            const wchar_t* s = va_arg(args, const wchar_t*);
            qvsim::setResString(n, s ? std::wstring_view(s) : std::wstring_view());
            break;
        }
        case qvsim::ResValueKind::Name: {
            const std::int64_t* w = va_arg(args, const std::int64_t*);
            if (w) {
                n->resval.rlname[0] = w[0];
                n->resval.rlname[1] = w[1];
            }
            break;
        }
        default: break;
        }
    }
    va_end(args);
    if (!ok)
        return nullptr;  // the builder releases what was made
    return list.take();
}

namespace {

[[gnu::noinline]] resbuf* newRbUnderFaults(int type)
{
    if (qvsim::detail::faultHitActive(qvsim::Fault::NewRb))
        return nullptr;
    return qvsim::newResbufNode(type);
}

// A string the node holds outside its own storage, released with it. The address is
// compared first: most strings of a list are in their own storage.
bool ownsHeapString(resbuf* n)
{
    return n->resval.rstring != qvsim::inlineStorageOf(n) &&
           qvsim::resValueKind(n->restype) == qvsim::ResValueKind::String && n->resval.rstring;
}

// The release of a list with a string on the heap: each such string goes first.
[[gnu::noinline]] int releaseWithCalls(resbuf* list)
{
    // The strings that live outside their nodes go first; the nodes then go back together.
    resbuf* last = list;
    long released = 0;
    for (resbuf* n = list; n; n = n->rbnext) {
        if (ownsHeapString(n))
            delete[] n->resval.rstring;
        last = n;
        ++released;
    }
    qvsim::giveList(list, last);
    qvsim::accounting().resbufNodes -= released;
    return ResultNormal;
}

// A one-node list of a short or a name as qvutNewRb made it: kept ready for the next node
// of its code, but under AddressSanitizer or valgrind, where it goes back as any node.
[[gnu::always_inline]] inline int releaseCodeNode(resbuf* node, [[maybe_unused]] resbuf*& ready)
{
#if !defined(__SANITIZE_ADDRESS__)
    if (!qvsim::g_underValgrind) [[likely]] {
        qvsim::keepReady(ready, node);
        return ResultNormal;
    }
#endif
    qvsim::giveList(node, node);
    --qvsim::accounting().resbufNodes;
    return ResultNormal;
}

}  // namespace

// Most lists hold no string on the heap: one walk finds the last node and the count,
// and the whole list goes back to the pool with no call made; the first string found on
// the heap sends the list the way that releases it. (Under AddressSanitizer each node is
// then released on its own, and a heap string this walk missed would be reported as a
// leak.)
int qvsim::detail::releaseList(resbuf* list)
{
    resbuf* n = list;
    long released = 1;
    for (;;) {
        if (ownsHeapString(n)) [[unlikely]]
            return releaseWithCalls(list);
        resbuf* next = n->rbnext;
        if (!next)
            break;
        n = next;
        ++released;
    }
    qvsim::giveList(list, n);
    qvsim::accounting().resbufNodes -= released;
    return ResultNormal;
}

resbuf* qvutNewRb(int type)
{
    if (qvsim::detail::g_faultsActive) [[unlikely]]
        return newRbUnderFaults(type);
    return qvsim::newResbufNode(type);
}

int qvutRelRb(resbuf* list)
{
    if (!list)
        return ResultNormal;
    // A one-node list of a coordinate system (two for every translation a module asks
    // for) holds a number or a name, never a string. Its code is compared as the word
    // qvutNewRb wrote, the bytes after the code zero, in one comparison each; a node
    // whose spare bytes were written goes the way of any list, which answers the same.
    const std::uint64_t word = qvsim::detail::codeWordOf(list);
    if (!list->rbnext) {
        if (word == qvsim::detail::codeWord(TypeShort))
            return releaseCodeNode(list, qvsim::g_ready.shortCodes);
        if (word == qvsim::detail::codeWord(TypeEntityName))
            return releaseCodeNode(list, qvsim::g_ready.names);
    }
#if !defined(__SANITIZE_ADDRESS__)
    // Most often the entity list made last, which its shape knows best.
    if (const qvsim::ListShape* shape = qvsim::detail::g_keptList.lastShape)
        return shape->release(list);
#endif
    return qvsim::detail::releaseList(list);
}
