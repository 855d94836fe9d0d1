// Following a pick down through block references, and qvedNEntSelP.
#include "hostsim/cmdline/nested_pick.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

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

// Finds the object under a point and follows block references down to the innermost hit.
// pickNested tries model space entities topmost first and hands a hit reference to descend, which
// walks its contents with a stack of frames and a matrix for each level. Outlines are placed in
// the world, carried into the UCS and flattened, because the point is given there. qvedNEntSelP
// takes the point from its caller or from typed input, then turns the pick into a name, a matrix
// and a chain of result buffers.
struct Picker {
    QvGeMatrix3d worldToUcsMatrix;
    Point2 point;
    double aperture;

    bool hits(QvDbObjectId id, const QvGeMatrix3d& xform) const
    {
        return hitsPoint(flatten(worldOutline(id, xform), worldToUcsMatrix), point, aperture);
    }

    // Inside the block reference `top`: the innermost hit, topmost first. A reference's
    // attributes (placed by its container's matrix) come before its block's entities;
    // a nested reference is followed down at once, since a point hits a reference
    // exactly when it hits something the reference holds. The walk keeps its own stack,
    // so nesting of any depth is followed; a reference whose block is already on the
    // path (a block that holds itself, refused on load) is not entered again.
    bool descend(QvDbObjectId top, NestedPick& pick) const
    {
        struct Frame {
            QvDbObjectId insert;
            // `outer` places the reference and its attributes in the world, `inner` places the
            // entities of its block.
            QvGeMatrix3d outer, inner;
            std::vector<QvDbObjectId> attributes, entities;  // each topmost first
            std::size_t nextAttribute = 0, nextEntity = 0;
            // Stays null when the block was already on the path, so that leaving this frame does
            // not unmark a block an outer frame still holds.
            const BlockDefinition* entered = nullptr;
        };
        std::vector<Frame> path;
        // Marks are dropped when a frame is popped, so two sibling references to one block are
        // both searched; just a block inside itself is stopped.
        std::unordered_set<const BlockDefinition*> entered;  // the blocks on the path
        auto enter = [&](QvDbObjectId insert, const QvGeMatrix3d& outer) {
            Frame f;
            f.insert = insert;
            f.outer = outer;
            // Block coordinates go through this reference's own placement first, then through its
            // containers. If the reference shifts by (10,0) and its container by (0,5), the block
            // point (1,1) lands on (11,6).
            f.inner = outer * blockTransform(insert);
            f.attributes = attributesOf(insert);
            std::reverse(f.attributes.begin(), f.attributes.end());
            const BlockDefinition* def = referencedBlock(insert);
            // When the block is already on the path the insert fails and `entities` stays empty:
            // the frame still offers its attributes, then is popped, so the walk ends.
            if (def && entered.insert(def).second) {
                f.entered = def;
                f.entities = blockEntities(insert);
                std::reverse(f.entities.begin(), f.entities.end());
            }
            path.push_back(std::move(f));
        };
        auto found = [&](QvDbObjectId entity, const QvGeMatrix3d& blockToWorld, std::size_t containers) {
            pick.entity = entity;
            pick.blockToWorld = blockToWorld;
            pick.containers.clear();
            // Takes the first `containers` frames from the deepest outward. With B inside A on the
            // path, an entity of B's block answers B, A; an attribute of B passes one less and
            // answers A, since it is no part of B's block.
            for (std::size_t i = containers; i-- > 0;)
                pick.containers.push_back(path[i].insert);  // innermost first
            return true;
        };
        enter(top, QvGeMatrix3d::kIdentity);
        while (!path.empty()) {
            Frame& f = path.back();
            if (f.nextAttribute < f.attributes.size()) {
                // The index moves on before the test, so the frame resumes with the next item when
                // control comes back to it.
                const QvDbObjectId a = f.attributes[f.nextAttribute++];
                if (hits(a, f.outer))
                    return found(a, f.outer, path.size() - 1);
                continue;
            }
            if (f.nextEntity < f.entities.size()) {
                const QvDbObjectId e = f.entities[f.nextEntity++];
                EntityKind kind;
                if (entityKind(e, kind) && kind == EntityKind::BlockReference) {
                    // Pushing can move all frames and leave `f` dangling. The matrix is passed by
                    // reference out of `f`, so enter() must copy it before it pushes.
                    enter(e, f.inner);  // `f` is not used past this point
                    continue;
                }
                if (hits(e, f.inner))
                    return found(e, f.inner, path.size());
                continue;
            }
            // Without this a second reference to the same block, met later in the walk, would look
            // like a cycle and be skipped.
            if (f.entered)
                entered.erase(f.entered);
            path.pop_back();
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
        // A reference is entered just when its own outline is hit, which spares walking the
        // contents of the others.
        if (!picker.hits(*it, QvGeMatrix3d::kIdentity))
            continue;
        EntityKind kind;
        if (entityKind(*it, kind) && kind == EntityKind::BlockReference) {
            // A separate result keeps `pick` at its defaults if the descent finds nothing; the
            // reference itself is then answered, with no containers.
            NestedPick inner;
            if (picker.descend(*it, inner))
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
    // Comes before the first early return, so the arming has been taken on every way out.
    const Arming arm = takeArming();
    // Cleared before anything can fail, so a caller that sees an error does not find a stale
    // chain.
    if (refstk)
        *refstk = nullptr;
    if (faultHit(Fault::NEntSelP))
        return ResultError;
    const HostInternalCalls internalCalls;
    const Database* db = currentDatabase();
    if (!name || !db)
        return ResultError;
    // A working copy: the caller's point is written after a pick succeeded. With a nonzero
    // pickFlag it is used as given and nothing is asked.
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
            // An empty line ends the call at once with its own error number, apart from the one
            // set below when the point hits nothing.
            if (in.text.empty()) {
                setErrno(52);
                return ResultError;
            }
            // Points are tried before keywords, so text that reads as coordinates is not looked up
            // as a keyword.
            if (parsePoint(in.text, ucsPoint))
                break;
            const KeywordList::Match m = arm.keywords.match(in.text);
            if (m.kind == KeywordList::Match::Matched) {
                setLastKeyword(m.global);
                return ResultKeyword;
            }
            // Reached for an unknown keyword and for an ambiguous one alike; the loop then prompts
            // again.
            refuseInput(L"\nRequires a point on an object: x,y or x,y,z.");
        }
    }
    // The pick uses x and y alone; z goes back to the caller unchanged.
    const NestedPick pick = pickNested(*db, {ucsPoint.x, ucsPoint.y}, pickAperture());
    if (pick.entity.isNull() || qvdbGetXelName(name, pick.entity) != Qvhx::eOk) {
        setErrno(7);
        return ResultError;
    }
    point = ucsPoint;
    xform = pick.blockToWorld;
    if (refstk && !pick.containers.empty()) {
        resbuf* head = nullptr;
        // `tail` is the link to fill next, first `head` itself and then each node's rbnext, so the
        // first node needs no special case and the order stays innermost first.
        resbuf** tail = &head;
        for (QvDbObjectId container : pick.containers) {
            resbuf* node = qvutNewRb(TypeEntityName);
            if (!node) {
                // Releases the nodes linked so far; *refstk is still null because it is set after
                // the whole chain is built.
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
