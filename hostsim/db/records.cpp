// Records: copying state without identity, kind names, interned names, new records.
#include "hostsim/db/records.h"

#include <mutex>
#include <unordered_set>

#include "host/qvdb.h"
#include "hostsim/db/opaque_entity.h"
#include "hostsim/db/open_state.h"

QvDbImpObject::~QvDbImpObject()
{
    // A database record owns its wrapper; a free object's wrapper owns the record and
    // has already let go of it (see ~QvDbObject).
    if (QvDbObject* w = std::exchange(id.wrapper, nullptr))
        delete w;
}

QvDbImpObject::QvDbImpObject(const QvDbImpObject& o)
    : kind(o.kind),
      erased(o.erased),
      annotative(o.annotative),
      owner(o.owner),
      ownerIndex(o.ownerIndex),
      handle(o.handle),
      layer(o.layer),
      normal(o.normal),
      extra(o.extra)
{
}

QvDbImpObject& QvDbImpObject::operator=(const QvDbImpObject& o)
{
    kind = o.kind;
    erased = o.erased;
    annotative = o.annotative;
    owner = o.owner;
    ownerIndex = o.ownerIndex;
    handle = o.handle;
    layer = o.layer;
    normal = o.normal;
    extra = o.extra;
    return *this;
}

const std::wstring& QvDbImpObject::noLayerName()
{
    static const std::wstring none;
    return none;
}

namespace qvsim {

namespace {

// The names as views of string literals, their lengths known when the host is
// compiled; each is followed by its terminating zero. "" for Opaque.
std::wstring_view kindNameView(EntityKind kind)
{
    const auto k = static_cast<std::size_t>(kind);
    return k < std::size(kKindNames) ? kKindNames[k] : std::wstring_view(L"");
}

}  // namespace

const wchar_t* kindName(EntityKind kind) { return kindNameView(kind).data(); }

std::wstring_view opaqueTypeNameView(const QvDbImpObject& r)
{
    // An opaque name is taken as far as a C string of it reaches, as typeNameOf gives it.
    return r.kind == EntityKind::Opaque ? std::wstring_view(asOpaqueRecord(r).typeName.c_str()) : kindNameView(r.kind);
}

// Every view typeNameViewOf gives ends at a terminating zero.
const wchar_t* typeNameOf(const QvDbImpObject& r) { return typeNameViewOf(r).data(); }

namespace {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view s) const { return std::hash<std::wstring_view>()(s); }
};

}  // namespace

NameRef internName(std::wstring_view name)
{
    // Node-based: a stored spelling never moves. Looked up before anything is made: a
    // drawing's load asks for each of its names, most of them known already. Loads may
    // run on several threads.
    static std::mutex lock;
    static auto* pool = new std::unordered_set<std::wstring, NameHash, std::equal_to<>>;
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = pool->find(name); it != pool->end())
        return &*it;
    return &*pool->emplace(name).first;
}

std::unique_ptr<QvDbImpObject> newRecord(EntityKind kind)
{
    static const NameRef standard = internName(L"Standard");  // looked up once, not per record
    static const NameRef layerZero = internName(L"0");
    std::unique_ptr<QvDbImpObject> r;
    switch (kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute: {
        auto t = std::make_unique<TextRecord>(kind);
        t->style = standard;
        r = std::move(t);
        break;
    }
    case EntityKind::MText: {
        auto m = std::make_unique<MTextRecord>();
        m->style = standard;
        r = std::move(m);
        break;
    }
    case EntityKind::RText: {
        auto m = std::make_unique<RTextRecord>();
        m->style = standard;
        r = std::move(m);
        break;
    }
    case EntityKind::BlockReference: r = std::make_unique<InsertRecord>(); break;
    case EntityKind::Line: r = std::make_unique<LineRecord>(); break;
    case EntityKind::Opaque: r = std::make_unique<OpaqueRecord>(); break;
    }
    r->layer = layerZero;
    return r;
}

NameRef styleOf(const QvDbImpObject& r)
{
    if (isSingleLineText(r.kind))
        return asTextRecord(r).style;
    if (r.kind == EntityKind::MText)
        return asMTextRecord(r).style;
    if (r.kind == EntityKind::RText)
        return asRTextRecord(r).style;
    return nullptr;
}

}  // namespace qvsim
