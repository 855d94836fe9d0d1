// Following a pick down through block references, and qvedNEntSelP.
#include "hostsim/cmdline/nested_pick.h"

#include <string>

#include "host/qved.h"
#include "hostsim/docs/documents.h"
#include "hostsim/cmdline/arming.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/messages.h"
#include "hostsim/cmdline/parse_input.h"
#include "hostsim/cmdline/prompt_context.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/db/database.h"
#include "hostsim/db/query.h"
#include "hostsim/faults/faults.h"
#include "hostsim/geometry/coords.h"

namespace qvsim {

namespace {

constexpr int kMaxNesting = 64;  // a block that holds itself stops here

struct Picker {
    QvGeMatrix3d worldToUcsMatrix;
    Point2 point;
    double aperture;

    bool hits(QvDbObjectId id, const QvGeMatrix3d& xform) const
    {
        return hitsPoint(flatten(worldOutline(id, xform), worldToUcsMatrix), point, aperture);
    }

    // Inside the block reference `insert` (placed by `outer`): the innermost hit.
    bool descend(QvDbObjectId insert, const QvGeMatrix3d& outer, int depth, NestedPick& pick) const
    {
        // Attributes belong to the reference and are placed by its container's matrix.
        const std::vector<QvDbObjectId> attributes = attributesOf(insert);
        for (auto it = attributes.rbegin(); it != attributes.rend(); ++it)
            if (hits(*it, outer)) {
                pick.entity = *it;
                pick.blockToWorld = outer;
                return true;
            }
        if (depth >= kMaxNesting)
            return false;
        const QvGeMatrix3d inner = outer * blockTransform(insert);
        const std::vector<QvDbObjectId> entities = blockEntities(insert);
        for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
            if (!hits(*it, inner))
                continue;
            EntityKind kind;
            if (entityKind(*it, kind) && kind == EntityKind::BlockReference) {
                pick.containers.insert(pick.containers.begin(), insert);
                if (descend(*it, inner, depth + 1, pick))
                    return true;
                pick.containers.erase(pick.containers.begin());
                continue;
            }
            pick.entity = *it;
            pick.blockToWorld = inner;
            pick.containers.insert(pick.containers.begin(), insert);
            return true;
        }
        return false;
    }
};

}  // namespace

NestedPick pickNested(const Database& db, Point2 ucsPoint, double aperture)
{
    const Picker picker{worldToUcs(db.ucs()), ucsPoint, aperture};
    NestedPick pick;
    const std::vector<QvDbObjectId> all = modelSpaceEntities(db);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!picker.hits(*it, QvGeMatrix3d::kIdentity))
            continue;
        EntityKind kind;
        if (entityKind(*it, kind) && kind == EntityKind::BlockReference) {
            NestedPick inner;
            if (picker.descend(*it, QvGeMatrix3d::kIdentity, 1, inner))
                return inner;
        }
        // Not a reference, or one whose content was not under the point itself.
        pick.entity = *it;
        return pick;
    }
    return pick;
}

}  // namespace qvsim

int qvedNEntSelP(const wchar_t* prompt, EntityName name, QvGePoint3d& point, int pickFlag, QvGeMatrix3d& xform,
                 resbuf** refstk)
{
    using namespace qvsim;
    const Arming arm = takeArming();
    if (refstk)
        *refstk = nullptr;
    if (faultHit(Fault::NEntSelP))
        return ResultError;
    const HostInternalCalls internalCalls;
    const Database* db = currentDatabase();
    if (!name || !db)
        return ResultError;
    QvGePoint3d ucsPoint = point;
    if (pickFlag == 0) {
        for (;;) {
            notePrompt(PromptKind::Pick);
            const Input in = readInput(prompt ? prompt : L"\nSelect object: ");
            if (in.kind != Input::Line) {
                if (in.kind == Input::Cancel)
                    transcriptWrite(msg::kCancel);
                return ResultCancel;
            }
            if (in.text.empty()) {
                setErrno(52);
                return ResultError;
            }
            if (parsePoint(in.text, ucsPoint))
                break;
            const KeywordList::Match m = arm.keywords.match(in.text);
            if (m.kind == KeywordList::Match::Matched) {
                setLastKeyword(m.global);
                return ResultKeyword;
            }
            refuseInput(L"\nRequires a point on an object: x,y or x,y,z.");
        }
    }
    const NestedPick pick = pickNested(*db, {ucsPoint.x, ucsPoint.y}, pickAperture());
    if (pick.entity.isNull() || qvdbGetXelName(name, pick.entity) != Qvhx::eOk) {
        setErrno(7);
        return ResultError;
    }
    point = ucsPoint;
    xform = pick.blockToWorld;
    if (refstk && !pick.containers.empty()) {
        resbuf* head = nullptr;
        resbuf** tail = &head;
        for (QvDbObjectId container : pick.containers) {
            resbuf* node = qvutNewRb(TypeEntityName);
            if (!node) {
                qvutRelRb(head);
                return ResultError;
            }
            qvdbGetXelName(node->resval.rlname, container);
            *tail = node;
            tail = &node->rbnext;
        }
        *refstk = head;
    }
    return ResultNormal;
}
