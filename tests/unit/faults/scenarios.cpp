// The commands of the fault loops and the half changes each one's rules allow.
#include "scenarios.h"

#include <gtest/gtest.h>

#include "crxapps/tklib/utility.h"
#include "host/qvdb.h"

namespace faults_test {

namespace {

struct Pair {
    int horz;
    int vert;
};

bool isSingleLineText(const EntityState& e)
{
    const std::string t = e.type();
    return t == "TEXT" || t == "ATTDEF" || t == "ATTRIB";
}

bool isSingleLineText(QvDbObjectId id)
{
    QvDbObject* obj = nullptr;
    if (qvdbOpenObject(obj, id, QvDb::kForRead) != Qvhx::eOk)
        return false;
    const bool text = obj->isKindOf(QvDbText::desc());
    obj->close();
    return text;
}

bool isJustifiable(const EntityState& e) { return isSingleLineText(e) || e.type() == "MTEXT"; }

Pair ownPair(const EntityState& e) { return {e.mode("horizontalMode"), e.mode("verticalMode")}; }

// A fresh copy of the fixture, the steps done to the object, and its state afterwards.
EntityState stateAfter(const EntityState& original, const std::function<void(QvDbObjectId)>& steps)
{
    ScratchDrawing drawing(kFaultFixture);
    const QvDbObjectId id = drawing.idOf(original.handle);
    EXPECT_FALSE(id.isNull()) << original.handle;
    steps(id);
    return drawing.state().entities[original.handle];
}

// The new justification set through the host with no move back: what the object holds
// when the change was committed and the move back could not be made.
void setModesOnly(QvDbObjectId id, Pair pair)
{
    const bool alignedOrFit = (pair.horz == QvDb::kTextAlign || pair.horz == QvDb::kTextFit) && pair.vert == 0;
    QvGePoint3d alignment;
    if (alignedOrFit && isSingleLineText(id)) {
        ASSERT_TRUE(getAlignFitPoint(id, alignment));  // read before the text is open for write
    }
    QvDbObject* obj = nullptr;
    ASSERT_EQ(qvdbOpenObject(obj, id, QvDb::kForWrite), Qvhx::eOk);
    if (obj->isKindOf(QvDbText::desc())) {
        auto* text = static_cast<QvDbText*>(obj);
        EXPECT_EQ(text->setHorizontalMode(static_cast<QvDb::TextHorzMode>(pair.horz)), Qvhx::eOk);
        EXPECT_EQ(text->setVerticalMode(static_cast<QvDb::TextVertMode>(pair.vert)), Qvhx::eOk);
        if (alignedOrFit) {
            EXPECT_EQ(text->setAlignmentPoint(alignment), Qvhx::eOk);
        }
    } else if (obj->isKindOf(QvDbMText::desc())) {
        int attachment = 0;
        EXPECT_TRUE(qvtkTextJustToMtextJust(pair.horz, pair.vert, attachment));
        EXPECT_EQ(static_cast<QvDbMText*>(obj)->setAttachment(static_cast<QvDbMText::AttachmentPoint>(attachment)),
                  Qvhx::eOk);
    }
    obj->close();
}

void setJustificationFully(QvDbObjectId id, Pair pair) { EXPECT_TRUE(setTextJustification(id, pair.horz, pair.vert)); }

constexpr Pair kExisting{-1, -1};

// Scaled about the point of `base` (the object's own for -1, -1) so that its height
// becomes `height`.
void scaleToHeight(QvDbObjectId id, Pair base, double height)
{
    QvGePoint3d point;
    double current = 0.0;
    ASSERT_TRUE(qvtkGetJustPoint(id, base.horz, base.vert, point, true));
    ASSERT_TRUE(getTextHeight(id, current));
    ASSERT_GT(current, 0.0);
    EXPECT_TRUE(scaleObject(id, point, height / current));
}

// JUSTIFYTEXT: a text whose new justification was committed but whose move back failed
// (its corners after the change, or the move, could not be had) keeps the new
// justification where the host put it.
HalfChangeRule justifiedWithoutMoveBack(Pair wanted)
{
    return [wanted](const EntityState& original) -> std::vector<HalfChange> {
        if (!isJustifiable(original))
            return {};
        return {{"the new justification stands without the move back",
                 stateAfter(original, [&](QvDbObjectId id) { setModesOnly(id, wanted); })}};
    };
}

// SCALETEXT about a named point: a single-line text is switched to that justification,
// read, and switched back. A failure in either switch leaves what that switch had
// done (with or without its move back); the text is then not scaled.
HalfChangeRule switchedForTheBasePoint(Pair wanted)
{
    return [wanted](const EntityState& original) -> std::vector<HalfChange> {
        const Pair own = ownPair(original);
        if (!isSingleLineText(original) || (own.horz == wanted.horz && own.vert == wanted.vert))
            return {};
        return {
            {"switched to the base point's justification without the move back",
             stateAfter(original, [&](QvDbObjectId id) { setModesOnly(id, wanted); })},
            {"switched to the base point's justification, the switch back failed",
             stateAfter(original, [&](QvDbObjectId id) { setJustificationFully(id, wanted); })},
            {"switched without the move back, then switched back",
             stateAfter(original, [&](QvDbObjectId id) {
                 setModesOnly(id, wanted);
                 setJustificationFully(id, own);
             })},
            {"switched, then switched back without the move back",
             stateAfter(original, [&](QvDbObjectId id) {
                 setJustificationFully(id, wanted);
                 setModesOnly(id, own);
             })},
            {"switched and switched back, not scaled",
             stateAfter(original, [&](QvDbObjectId id) {
                 setJustificationFully(id, wanted);
                 setJustificationFully(id, own);
             })},
        };
    };
}

// SCALETEXT in height mode: an annotative object whose annotative property cannot be
// read counts as not annotative, and is scaled to the height like a plain one.
HalfChangeRule scaledAsPlainWhenUnreadable(double height, Pair base)
{
    return [height, base](const EntityState& original) -> std::vector<HalfChange> {
        auto annotative = original.fields.find("annotative");
        const bool isAnnotative = annotative != original.fields.end() &&
                                  std::holds_alternative<bool>(annotative->second) &&
                                  std::get<bool>(annotative->second);
        if (!isJustifiable(original) || !isAnnotative)
            return {};
        return {{"its annotative property could not be read: scaled as a plain object",
                 stateAfter(original, [&](QvDbObjectId id) { scaleToHeight(id, base, height); }), true}};
    };
}

}  // namespace

const std::vector<Scenario>& scenarios()
{
    // Every script selects everything ("ALL", then Enter ends the selection). The
    // picks: 152,48 lies on the RTEXT, 112,41.5 on the TEXT inside the block reference.
    static const std::vector<Scenario> all = {
        {"JustifyMiddleCentre", {L"JUSTIFYTEXT", {L"ALL", L"", L"MC"}}, {justifiedWithoutMoveBack({1, 2})}},
        {"JustifyFit", {L"JUSTIFYTEXT", {L"ALL", L"", L"Fit"}}, {justifiedWithoutMoveBack({5, 0})}},
        {"ScaleToHeight", {L"SCALETEXT", {L"ALL", L"", L"", L"5"}}, {scaledAsPlainWhenUnreadable(5.0, kExisting)},
         Summary::Height},
        {"ScaleFactorAboutMiddleCentre", {L"SCALETEXT", {L"ALL", L"", L"MC", L"Scale", L"2"}},
         {switchedForTheBasePoint({1, 2})}, Summary::Factor},
        {"ScaleByReference", {L"SCALETEXT", {L"ALL", L"", L"", L"Scale", L"Reference", L"2", L"5"}}, {},
         Summary::Factor},
        {"ScaleToPaperHeight", {L"SCALETEXT", {L"ALL", L"", L"", L"Paper", L"0.2"}}, {}, Summary::PaperHeight},
        {"ScaleMatchingRText", {L"SCALETEXT", {L"ALL", L"", L"", L"Match", L"152,48"}},
         {scaledAsPlainWhenUnreadable(4.0, kExisting)}, Summary::Height},
        {"ScaleMatchingNestedTextAboutTopLeft", {L"SCALETEXT", {L"ALL", L"", L"TL", L"=", L"112,41.5"}},
         {switchedForTheBasePoint({0, 3}), scaledAsPlainWhenUnreadable(4.0, {0, 3})}, Summary::Height},
    };
    return all;
}

}  // namespace faults_test
