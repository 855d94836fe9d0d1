// SCALETEXT's size prompts: what each answer leaves in the record, and the option
// prompts that cancel back to the prompt that offered them.
#include <gtest/gtest.h>

#include "crxapps/tscale/commands.h"
#include "hostsim/base/console.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/db/database.h"
#include "tscale_fixture.h"

namespace {

using tscale_test::count;

// Runs UI_getValue through scripted dialogues and checks what remains in the record. Its scaleMode
// tells which value was asked for: 1 a height, 0 a scale factor, 2 a paper height. Answers are
// queued in advance and used up in order, so each script must match the prompts exactly. A cancel
// at the match, reference or new length prompt returns to the prompt that offered the option,
// while one at the height, scale or paper height prompt ends the dialogue with false.
class ScalePrompts : public tscale_test::TscaleHost {};

TEST_F(ScalePrompts, HeightPromptOffersTheRecordsHeight)
{
    ASSERT_DOUBLE_EQ(record->height, 2.5) << "the fixture's textsize";
    input({L""});
    EXPECT_TRUE(UI_getValue(record.get()));
    EXPECT_EQ(record->scaleMode, 1);
    EXPECT_DOUBLE_EQ(record->height, 2.5);
    EXPECT_EQ(count(takeOutput(), L"<2.5000>"), 1);

    record->scaleMode = 0;
    // The host asks again after 0 and -1, so only 7 reaches the record.
    input({L"0", L"-1", L"7"});
    EXPECT_TRUE(UI_getValue(record.get())) << "zero and negative are refused by the host";
    EXPECT_EQ(record->scaleMode, 1);
    EXPECT_DOUBLE_EQ(record->height, 7.0);
    takeOutput();
}

// One scripted dialogue with the result and record it must leave; a value its option doesn't set
// is expected to keep its starting number.
struct DialogueCase {
    const char* name;
    std::vector<std::wstring> answers;
    bool result;
    int scaleMode;
    double height;
    double scaleFactor;
};

// Reference lengths give new over old: 2 and 5 make 2.5. Enter for the reference length counts as
// 1, so 3 makes 3.0, but Enter for the new length is asked again, and 6 over 2 makes 3.0. A paper
// height is multiplied by the annotation scale: 0.2 at 1:50 makes 10.
TEST_F(ScalePrompts, OptionsLeaveTheirModeAndValue)
{
    // The fixture's annotation scale is 1:50.
    const DialogueCase cases[] = {
        {"scale, Enter", {L"S", L""}, true, 0, 1.0, 2.0},
        {"scale 4", {L"S", L"4"}, true, 0, 1.0, 4.0},
        {"reference 2 and 5", {L"S", L"R", L"2", L"5"}, true, 0, 1.0, 2.5},
        {"reference Enter and 3", {L"S", L"R", L"", L"3"}, true, 0, 1.0, 3.0},
        {"reference needs its new length", {L"S", L"R", L"2", L"", L"6"}, true, 0, 1.0, 3.0},
        {"reference cancelled, then Enter", {L"S", L"R", L"^C", L""}, true, 0, 1.0, 2.0},
        {"new length cancelled, then 5", {L"S", L"R", L"4", L"^C", L"5"}, true, 0, 1.0, 5.0},
        {"scale cancelled", {L"S", L"^C"}, false, 0, 1.0, 2.0},
        {"paper 0.2", {L"P", L"0.2"}, true, 2, 10.0, 2.0},
        {"paper Enter", {L"P", L""}, true, 2, 1.0, 2.0},
        {"paper cancelled", {L"P", L"^C"}, false, 2, 1.0, 2.0},
        {"match cancelled, then 3", {L"M", L"^C", L"3"}, true, 1, 3.0, 2.0},
        {"match on a text", {L"=", L"12,11"}, true, 1, 2.5, 2.0},
        {"match nested at scale 2", {L"M", L"54,51"}, true, 1, 3.0, 2.0},
        {"match on a line", {L"M", L"20,70"}, false, 1, 1.0, 2.0},
        {"match on nothing, then Enter", {L"M", L"200,200", L""}, false, 1, 1.0, 2.0},
        {"height cancelled", {L"^C"}, false, 1, 1.0, 2.0},
    };
    for (const DialogueCase& c : cases) {
        // The record is reset for each case. A cancelled option can still leave its mode behind:
        // cancelling the scale prompt gives false with scaleMode 0 and the factor still 2.0.
        record->height = 1.0;
        record->scaleFactor = 2.0;
        record->scaleMode = 1;
        input(c.answers);
        EXPECT_EQ(UI_getValue(record.get()), c.result) << c.name;
        EXPECT_EQ(record->scaleMode, c.scaleMode) << c.name;
        EXPECT_DOUBLE_EQ(record->height, c.height) << c.name;
        EXPECT_DOUBLE_EQ(record->scaleFactor, c.scaleFactor) << c.name;
        const std::wstring out = takeOutput();
        EXPECT_EQ(count(out, L"Error:"), 0) << c.name << ": " << qvsim::toUtf8(out);
        // An unused answer would be read by the next case and upset it, so the test stops here.
        ASSERT_EQ(qvsim::inputLeft(), 0u) << c.name;
    }
}

TEST_F(ScalePrompts, PaperHeightShowsTheAnnotationScaledDefault)
{
    record->height = 5.0;
    input({L"P", L"^C"});
    UI_getValue(record.get());
    // The default is the model height divided by the annotation scale: 5 / 50 = 0.1.
    EXPECT_EQ(count(takeOutput(), L"<0.1000>"), 1) << "5 at 1:50";
}

TEST_F(ScalePrompts, PaperHeightWithoutAUsableAnnotationScaleStoresNothing)
{
    db().annotationScale().paper = 0.0;
    record->height = 5.0;
    // No height is queued after the option: the call gives up before using one, but the mode has
    // already become 2.
    input({L"P"});
    EXPECT_FALSE(UI_getValue(record.get()));
    EXPECT_DOUBLE_EQ(record->height, 5.0);
    EXPECT_EQ(record->scaleMode, 2);
    takeOutput();
}

TEST_F(ScalePrompts, CancelsAtTheOptionPromptsComeBackWithoutDepth)
{
    // Each cancel brings back the prompt that offered the option; a loop, so that any
    // number of them costs no stack.
    constexpr int kCancels = 20000;
    std::vector<std::wstring> answers;
    for (int i = 0; i < kCancels; ++i) {
        answers.push_back(L"M");
        answers.push_back(L"^C");
    }
    answers.push_back(L"S");
    for (int i = 0; i < kCancels; ++i) {
        answers.push_back(L"R");
        answers.push_back(L"^C");
    }
    answers.push_back(L"6");
    input(answers);
    EXPECT_TRUE(UI_getValue(record.get()));
    EXPECT_DOUBLE_EQ(record->scaleFactor, 6.0);
    EXPECT_EQ(record->scaleMode, 0);
    takeOutput();
}

TEST_F(ScalePrompts, MatchMessagesFollowTheEchoRule)
{
    setVar(L"CMDECHO", L"0");
    setProgramCall(true);
    input({L"M", L"12,11"});
    EXPECT_TRUE(UI_getValue(record.get()));
    // Only the message is held back; the match itself still succeeds.
    EXPECT_EQ(count(takeOutput(), L"Height ="), 0);
    input({L"M", L"20,70"});
    EXPECT_FALSE(UI_getValue(record.get()));
    EXPECT_EQ(count(takeOutput(), L"not a text object"), 0);
    // CMDECHO stays 0, so leaving the program call is by itself enough to bring the message back.
    setProgramCall(false);
    input({L"M", L"20,70"});
    EXPECT_FALSE(UI_getValue(record.get()));
    EXPECT_EQ(count(takeOutput(), L"not a text object"), 1);
}

}  // namespace
