// Interned member orders: a drawing has a handful of distinct ones, shared by its objects.
#include "hostsim/files/member_order.h"

#include <mutex>
#include <unordered_set>

namespace qvsim {

std::uint8_t MemberOrder::integersOf(std::uint8_t f) const
{
    for (std::size_t i = 0; i < members(); ++i)
        if (field(i) == f)
            return integers(i);
    return 0;
}

namespace {

struct OrderHash {
    using is_transparent = void;
    std::size_t operator()(const MemberOrder& o) const { return std::hash<std::string_view>()(o.codes); }
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
struct OrderEqual {
    using is_transparent = void;
    bool operator()(const MemberOrder& a, const MemberOrder& b) const { return a.codes == b.codes; }
    bool operator()(std::string_view a, const MemberOrder& b) const { return a == b.codes; }
    bool operator()(const MemberOrder& a, std::string_view b) const { return a.codes == b; }
};

}  // namespace

const MemberOrder* internMemberOrder(std::string_view codes)
{
    // Node-based: an order never moves once made. Loads may run on several threads.
    static std::mutex lock;
    static auto* pool = new std::unordered_set<MemberOrder, OrderHash, OrderEqual>;
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = pool->find(codes); it != pool->end())
        return &*it;
    return &*pool->insert(MemberOrder{std::string(codes)}).first;
}

}  // namespace qvsim
