// The page's state as JSON: prompt, drawings, picture.
#include "hostsim/web/web_state.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <vector>

#include "hostsim/app/entity_listing.h"
#include "hostsim/base/console.h"
#include "hostsim/docs/documents.h"
#include "hostsim/cmdline/arming.h"
#include "hostsim/cmdline/prompt_context.h"
#include "hostsim/cmdline/selection_sets.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "hostsim/geometry/coords.h"
#include "hostsim/render/drawing_view.h"
#include "hostsim/render/scene_builder.h"
#include "hostsim/render/svg_writer.h"
#include "hostsim/web/scene_changes.h"

namespace qvsim {
namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The length is passed explicitly, so the text needs no terminator. In an object the same call
// writes a key or a value, depending on its turn.
void string(JsonWriter& w, std::wstring_view text)
{
    const std::string utf8 = toUtf8(text);
    w.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
}

void string(JsonWriter& w, const std::string& utf8)
{
    w.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
}

const char* kindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Keyword: return "keyword";
    case PromptKind::Value: return "value";
    case PromptKind::Point: return "point";
    case PromptKind::Pick: return "pick";
    case PromptKind::Select: return "select";
    case PromptKind::Text: break;
    }
    return "text";
}

void affine(JsonWriter& w, const PlanAffine& m)
{
    w.StartArray();
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
        w.Double(v);
    w.EndArray();
}

// A null record writes nothing, so the array is simply shorter, without a null in it.
void handleOf(JsonWriter& w, const QvDbImpObject* r)
{
    if (r)
        string(w, handleText(r->handle));
}

void documents(JsonWriter& w)
{
    w.Key("docs");
    w.StartArray();
    for (const auto& d : documentManager().all()) {
        w.StartObject();
        w.Key("name");
        string(w, std::wstring_view(d->fileName()));
        w.Key("current");
        w.Bool(d.get() == currentDocument());
        w.Key("changed");
        w.Bool(d->modified());
        w.EndObject();
    }
    w.EndArray();
}

// Plan point (world x, y on z = 0) to the current UCS's x, y, as a typed point reads.
PlanAffine planToUcs(const Database& db)
{
    const QvGeMatrix3d m = worldToUcs(db.ucs());
    // The matrix goes in column by column, so x' = a*x + c*y + e and y' = b*x + d*y + f. With the
    // UCS origin at (10, 5) and unturned axes this is {1, 0, 0, 1, -10, -5}, and world (12, 9)
    // reads as (2, 4). The z column is left out because z is 0.
    return {m.entry[0][0], m.entry[1][0], m.entry[0][1], m.entry[1][1], m.entry[0][3], m.entry[1][3]};
}

// Scenes and labels pair up by index, so there must be a label for each scene. The scenes are held
// by pointer and must live until the call returns; maps receives what the writer reports.
std::string svgOf(const std::vector<const Scene*>& scenes, const std::vector<std::string>& labels,
                  std::vector<PlanAffine>& maps)
{
    std::vector<SvgPanel> panels;
    for (std::size_t i = 0; i < scenes.size(); ++i)
        panels.push_back(SvgPanel{scenes[i], labels[i]});
    return writeSvg(panels, SvgLook{}, &maps);
}

}  // namespace

// Must run on the host thread while the prompt waits, since it reads the prompt context, the
// documents and the selection directly. The keys "keywords" and "selecting" are written even when
// empty; "ucs" is missing when no drawing is open.
std::string promptStateJson(std::wstring_view promptTail)
{
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    const PromptContext& context = waitingPrompt();
    w.StartObject();
    w.Key("prompt");
    string(w, promptTail);
    w.Key("kind");
    w.String(kindName(context.kind));
    // Keywords only where the prompt takes them: a point or a selection prompt does not.
    const bool takesKeywords = context.kind == PromptKind::Keyword || context.kind == PromptKind::Value ||
                               context.kind == PromptKind::Pick;
    w.Key("keywords");
    w.StartArray();
    if (takesKeywords)
        for (const Keyword& k : promptKeywords().words())
            string(w, k.local);
    w.EndArray();
    documents(w);
    w.Key("selecting");
    w.StartArray();
    if (context.selecting) {
        for (const EntityKey& key : context.selecting->members()) {
            const EntityName name{key.a, key.b};
            // A member whose name no longer resolves is left out of the list.
            handleOf(w, resolveEntityName(name));
        }
    }
    w.EndArray();
    if (const Database* db = currentDatabase()) {
        w.Key("ucs");
        affine(w, planToUcs(*db));
    }
    w.EndObject();
    return buffer.GetString();
}

// With no document every field keeps its zero default, so two such keys are equal and the empty
// picture is not made again. The pointers serve only for comparison.
PictureKey pictureKeyNow()
{
    PictureKey key;
    Document* doc = currentDocument();
    key.document = doc;
    if (!doc)
        return key;
    const Database& db = doc->database();
    key.database = &db;
    key.edits = db.editCount;
    key.modelSpaceSize = db.modelSpace().size();
    const Ucs& u = db.ucs();
    const double values[9] = {u.origin.x, u.origin.y, u.origin.z, u.xAxis.x, u.xAxis.y, u.xAxis.z,
                              u.yAxis.x, u.yAxis.y, u.yAxis.z};
    // The nine numbers are compared exactly, so any move or turn of the UCS gives a new key.
    std::copy(std::begin(values), std::end(values), key.ucs);
    return key;
}

// Builds the scene of the drawing as it is once and uses it three times: for the main picture, for
// the "after" panel and for the comparison of handles.
std::string pictureStateJson()
{
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    const Document* doc = currentDocument();
    // Without a drawing the object holds only an empty "svg"; the other keys are absent.
    if (!doc) {
        w.Key("svg");
        w.String("");
        w.EndObject();
        return buffer.GetString();
    }
    const Database& db = doc->database();
    w.Key("name");
    string(w, std::wstring_view(doc->fileName()));

    const Scene now = buildScene(DrawingView::current(db));
    std::vector<PlanAffine> maps;
    w.Key("svg");
    string(w, svgOf({&now}, {""}, maps));
    w.Key("map");
    // If the writer reports no map, a default one is written, so the key is present for every open
    // drawing.
    affine(w, maps.empty() ? PlanAffine{} : maps.front());

    const auto& done = db.undoState().done;
    w.Key("commands");
    w.Uint64(done.size());
    // With nothing to undo there is no earlier state to compare, so "beforeAfter" and "changed"
    // are left out. Otherwise the "before" scene is the drawing one command back.
    if (!done.empty()) {
        const Scene before = buildScene(DrawingView::beforeCommands(db, 1));
        std::vector<PlanAffine> baMaps;
        w.Key("beforeAfter");
        string(w, svgOf({&before, &now}, {"before", "after"}, baMaps));
        w.Key("changed");
        w.StartArray();
        for (const std::string& handle : changedHandles(before, now))
            string(w, handle);
        w.EndArray();
    }

    w.Key("objects");
    w.StartObject();
    std::size_t count = 0;
    // Writes the handle as the key and the description as its value, in that order. Erased records
    // return before the count rises, so they use up none of the limit: the 20000th live object
    // still gets its summary, the 20001st does not.
    auto summary = [&](const QvDbImpObject& r) {
        if (r.erased || ++count > kMostSummaries)
            return;
        string(w, handleText(r.handle));
        string(w, describeEntity(db, r));
    };
    for (std::uint32_t index : db.modelSpace()) {
        const QvDbImpObject* r = db.object(index);
        // An index without a record is skipped.
        if (!r)
            continue;
        summary(*r);
        // Attributes are reached through the block reference that lists them. Each gets an entry
        // under its own handle and counts towards the same limit.
        if (r->kind == EntityKind::BlockReference)
            for (std::uint32_t a : asInsertRecord(*r).attributes)
                if (const QvDbImpObject* attribute = db.object(a))
                    summary(*attribute);
    }
    w.EndObject();
    w.EndObject();
    return buffer.GetString();
}

}  // namespace qvsim
