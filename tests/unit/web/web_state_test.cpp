// What the page is shown at each prompt: the kind of answer a click gives, the
// keywords, the selection being gathered, and a picture whose map turns a point of the
// picture back into the drawing's.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cmath>
#include <deque>
#include <regex>

#include "host/qved.h"
#include "hostsim/base/console.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/db/database.h"
#include "hostsim/db/records.h"
#include "hostsim/web/web_state.h"
#include "tests/support/host_fixture.h"

namespace {

// Answers prompts from a list and keeps the page's state of each prompt.
class RecordingSource final : public qvsim::LineSource {
public:
    explicit RecordingSource(std::deque<std::wstring> lines) : m_lines(std::move(lines)) {}
    // Records the page's state before handing out the answer, so entry i shows what the page sees
    // while prompt i is still waiting. A prompt that finds the list empty is recorded too and then
    // gets the end of input.
    Raw next(std::wstring_view promptTail) override
    {
        states->push_back(qvsim::promptStateJson(promptTail));
        if (m_lines.empty())
            return {Raw::End, {}};
        Raw r{Raw::Text, m_lines.front()};
        m_lines.pop_front();
        return r;
    }
    bool isScript() const override { return false; }
    // Not owned, and must be set before the first prompt, because next uses it unchecked.
    std::vector<std::string>* states = nullptr;

private:
    std::deque<std::wstring> m_lines;
};

rapidjson::Document parsed(const std::string& json)
{
    rapidjson::Document d;
    d.Parse(json.c_str());
    EXPECT_FALSE(d.HasParseError()) << json;
    return d;
}

// Copies the texts out, so the result does not depend on the document's lifetime. Each element
// must be a string.
std::vector<std::string> strings(const rapidjson::Value& array)
{
    std::vector<std::string> out;
    for (const auto& v : array.GetArray())
        out.emplace_back(v.GetString());
    return out;
}

class WebState : public qvtest::HostFixture {
protected:
    // Runs the call with these lines as its input and returns one state for each prompt it raised,
    // in order.
    std::vector<std::string> answer(std::deque<std::wstring> lines, const std::function<void()>& call)
    {
        std::vector<std::string> states;
        auto source = std::make_unique<RecordingSource>(std::move(lines));
        // Set while the source is still at hand, as the next line gives its ownership away.
        source->states = &states;
        qvsim::setInputSource(std::move(source));
        captureConsole();
        call();
        // The source points at the local vector, so the input is reset before that vector leaves
        // this function.
        qvsim::resetInput();
        return states;
    }
};

TEST_F(WebState, SelectionPromptsShowWhatIsGathered)
{
    loadFixture("cmdline_selection.json");
    const auto states = answer({L"H 10", L"H 12", L""}, [] {
        SelectionSet ss{};
        // ASSERT returns from the lambda only; the checks after answer still run.
        ASSERT_EQ(qvedSSGet(nullptr, nullptr, nullptr, nullptr, ss), ResultNormal);
        qvedSSFree(ss);
    });
    // Must stop the test on a mismatch, since the loop below indexes gathered by the same number.
    ASSERT_EQ(states.size(), 3u);
    // One step behind the input, because each state is taken before its line is answered: nothing
    // at first, 10 after "H 10", both after "H 12". The empty line then ends the selection.
    const std::vector<std::vector<std::string>> gathered = {{}, {"10"}, {"10", "12"}};
    for (std::size_t i = 0; i < states.size(); ++i) {
        const rapidjson::Document d = parsed(states[i]);
        EXPECT_STREQ(d["kind"].GetString(), "select") << i;
        EXPECT_STREQ(d["prompt"].GetString(), "Select objects: ") << i;
        EXPECT_EQ(strings(d["selecting"]), gathered[i]) << i;
    }
    expectNothingHeld();
}

TEST_F(WebState, KeywordAndValuePromptsNameTheirKeywords)
{
    const auto states = answer({L"Left", L"2.5"}, [] {
        wchar_t kw[32];
        // The names before the underscore are the local keywords and those after it the global
        // ones. The page must list three keywords, not six.
        qvedInitGet(0, L"Existing Left TL _ Existing Left TL");
        EXPECT_EQ(qvedGetKword(L"\n[Existing/Left/TL] <Existing>: ", kw, 32), ResultNormal);
        double height = 0;
        qvedInitGet(0, L"Paper Match Scale");
        EXPECT_EQ(qvedGetDist(nullptr, L"\nSpecify height or [Paper height/Match object/Scale factor]: ", &height),
                  ResultNormal);
    });
    ASSERT_EQ(states.size(), 2u);
    const rapidjson::Document kw = parsed(states[0]);
    EXPECT_STREQ(kw["kind"].GetString(), "keyword");
    EXPECT_EQ(strings(kw["keywords"]), (std::vector<std::string>{"Existing", "Left", "TL"}));
    const rapidjson::Document value = parsed(states[1]);
    EXPECT_STREQ(value["kind"].GetString(), "value");
    EXPECT_EQ(strings(value["keywords"]), (std::vector<std::string>{"Paper", "Match", "Scale"}));
}

TEST_F(WebState, APromptNobodyDescribedIsText)
{
    // Reads a line directly, with no qvedInitGet or typed request before it, so there is nothing
    // to tell the page a kind or keywords.
    const auto states = answer({L"x"}, [] { qvsim::readInput(L"\nEnter name of drawing to open: "); });
    ASSERT_EQ(states.size(), 1u);
    const rapidjson::Document d = parsed(states[0]);
    EXPECT_STREQ(d["kind"].GetString(), "text");
    EXPECT_EQ(d["keywords"].Size(), 0u);
}

// The map the page inverts for clicks: each text's justification cross is drawn where
// the map puts its point.
TEST_F(WebState, PictureMapPlacesEveryJustificationPoint)
{
    qvsim::Database& db = loadFixture("render_texts.json");
    const rapidjson::Document picture = parsed(qvsim::pictureStateJson());
    const auto& m = picture["map"];
    // Six numbers of a plane transform, in the order of an SVG matrix: x' = m0*x + m2*y + m4 and
    // y' = m1*x + m3*y + m5.
    ASSERT_EQ(m.Size(), 6u);
    const std::string svg = picture["svg"].GetString();
    // Captures the handle and the starting point of the path; only objects of kind TEXT match.
    const std::regex cross(R"re(<path data-handle="([0-9A-F]+)" data-kind="TEXT" d="M(-?[0-9.]+) (-?[0-9.]+)L)re");
    int checked = 0;
    // Skips everything before the group of crosses, so paths drawn earlier in the picture cannot
    // match.
    const auto crosses = svg.substr(svg.find("drawing-justification-points"));
    for (std::sregex_iterator it(crosses.begin(), crosses.end(), cross), end; it != end; ++it) {
        std::uint64_t handle = 0;
        ASSERT_TRUE(qvsim::parseHandle(qvsim::fromUtf8((*it)[1].str()), handle));
        const QvDbImpObject* r = db.findByHandle(handle);
        ASSERT_NE(r, nullptr);
        const qvsim::TextRecord& t = qvsim::asTextRecord(*r);
        // Vertical mode 0 with horizontal mode 0, 3 or 5 is placed by position, every other pair
        // by alignment; vertical 0 with horizontal 1, for instance, uses alignment.
        const bool atPosition = t.vertMode == 0 && (t.horzMode == 0 || t.horzMode == 3 || t.horzMode == 5);
        const QvGePoint3d p = atPosition ? t.position : t.alignment;
        const double x = m[0].GetDouble() * p.x + m[2].GetDouble() * p.y + m[4].GetDouble();
        const double y = m[1].GetDouble() * p.x + m[3].GetDouble() * p.y + m[5].GetDouble();
        // The cross starts at the end of its left arm, 5 picture units from its centre.
        EXPECT_NEAR(std::stod((*it)[2].str()) + 5.0, x, 0.02) << (*it)[1].str();
        // The left arm is level with the centre, so y needs no offset.
        EXPECT_NEAR(std::stod((*it)[3].str()), y, 0.02) << (*it)[1].str();
        ++checked;
    }
    // Without this, a pattern that matched nothing would let the loop pass unchecked.
    EXPECT_GT(checked, 2);
    EXPECT_FALSE(picture.HasMember("beforeAfter"));  // no command has run
    ASSERT_TRUE(picture["objects"].IsObject());
    EXPECT_GT(picture["objects"].MemberCount(), 2u);
    expectNothingHeld();
}


}  // namespace
