// Result-buffer lists: building, single nodes, releasing, and their accounting.
#include <cstdarg>
#include <cstring>
#include <cwchar>

#include "hostsim/app/accounting.h"
#include "hostsim/db/resbuf_nodes.h"

namespace qvsim {

ResValueKind resValueKind(int code)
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

resbuf* newResbufNode(int code)
{
    if (resValueKind(code) == ResValueKind::Unknown)
        return nullptr;
    auto* n = new resbuf;
    std::memset(n, 0, sizeof(resbuf));
    // Group 0 handed over as its own type code is stored as the group itself.
    n->restype = static_cast<short>(code == TypeDxf0 ? 0 : code);
    ++accounting().resbufNodes;
    return n;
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

resbuf* ResbufListBuilder::add(short code)
{
    resbuf* n = newResbufNode(code);
    node(n);
    return n;  // null for an unknown code: nothing was appended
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

ResbufListBuilder& ResbufListBuilder::real(short code, double v)
{
    if (resbuf* n = add(code))
        n->resval.rreal = v;
    return *this;
}

ResbufListBuilder& ResbufListBuilder::point(short code, const QvGePoint3d& p)
{
    if (resbuf* n = add(code)) {
        n->resval.rpoint[0] = p.x;
        n->resval.rpoint[1] = p.y;
        n->resval.rpoint[2] = p.z;
    }
    return *this;
}

ResbufListBuilder& ResbufListBuilder::point(short code, const QvGeVector3d& v)
{
    return point(code, QvGePoint3d(v.x, v.y, v.z));
}

ResbufListBuilder& ResbufListBuilder::shortInt(short code, int v)
{
    if (resbuf* n = add(code))
        n->resval.rint = static_cast<short>(v);
    return *this;
}

ResbufListBuilder& ResbufListBuilder::longInt(short code, std::int32_t v)
{
    if (resbuf* n = add(code))
        n->resval.rlong = v;
    return *this;
}

ResbufListBuilder& ResbufListBuilder::string(short code, std::wstring_view text)
{
    if (resbuf* n = add(code))
        n->resval.rstring = copyResString(text);
    return *this;
}

ResbufListBuilder& ResbufListBuilder::name(short code, const std::int64_t words[2])
{
    if (resbuf* n = add(code)) {
        n->resval.rlname[0] = words[0];
        n->resval.rlname[1] = words[1];
    }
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
            n->resval.rstring = qvsim::copyResString(s ? std::wstring_view(s) : std::wstring_view());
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

resbuf* qvutNewRb(int type) { return qvsim::newResbufNode(type); }

int qvutRelRb(resbuf* list)
{
    while (list) {
        resbuf* next = list->rbnext;
        if (qvsim::resValueKind(list->restype) == qvsim::ResValueKind::String)
            delete[] list->resval.rstring;
        delete list;
        --qvsim::accounting().resbufNodes;
        list = next;
    }
    return ResultNormal;
}
