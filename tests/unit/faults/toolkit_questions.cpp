// The toolkit's questions, each answering whether it succeeded and the numbers it gave.
#include "toolkit_questions.h"

#include "crxapps/tklib/utility.h"

namespace faults_test {

namespace {

// Wraps the toolkit's text queries in one shape: each takes an object id, calls one toolkit
// function and packs its success flag and outputs into an Answer. Points are flattened to x, y, z,
// so answers to different questions are all plain lists of doubles. The texts to ask about and the
// kinds of fault to ask under stand beside the table, for loops that combine the three.
void addPoint(std::vector<double>& out, const QvGePoint3d& p) { out.insert(out.end(), {p.x, p.y, p.z}); }

}  // namespace

const std::vector<Question>& questions()
{
    static const std::vector<Question> all = {
        {"isTextObject", [](QvDbObjectId id) { return Answer{isTextObject(id), {}}; }},
        {"getTextHeight",
         [](QvDbObjectId id) {
             double h = 0.0;
             Answer a{getTextHeight(id, h), {}};
             // Taken without looking at ok, so a failed call shows what it left in h: 0.0 if
             // untouched.
             a.numbers = {h};
             return a;
         }},
        {"getNestedTextHeight",
         [](QvDbObjectId id) {
             double h = 0.0;
             Answer a{getNestedTextHeight(id, QvGeMatrix3d::scaling(2.0), h), {}};
             a.numbers = {h};
             return a;
         }},
        {"getTextJustification",
         [](QvDbObjectId id) {
             // Both start at -9, so an output left unset is told apart from a mode of 0.
             int horz = -9, vert = -9;
             Answer a{getTextJustification(id, horz, vert), {}};
             a.numbers = {double(horz), double(vert)};
             return a;
         }},
        {"getTextCorners",
         [](QvDbObjectId id) {
             TextCorners c;
             Answer a{getTextCorners(id, c), {}};
             // Four corners in index order, three coordinates each: twelve numbers.
             for (int i = 0; i < 4; ++i)
                 addPoint(a.numbers, c[i]);
             return a;
         }},
        {"qvtkGetJustPoint(existing)",
         [](QvDbObjectId id) {
             QvGePoint3d p;
             Answer a{qvtkGetJustPoint(id, -1, -1, p, true), {}};
             addPoint(a.numbers, p);
             return a;
         }},
        {"qvtkGetJustPoint(MR)",
         [](QvDbObjectId id) {
             QvGePoint3d p;
             Answer a{qvtkGetJustPoint(id, 2, 2, p, true), {}};
             addPoint(a.numbers, p);
             return a;
         }},
    };
    return all;
}

// Built during static initialisation, unlike the two function-local lists, so other files' static
// initialisers must not read it.
const std::vector<std::string> kTexts = {"10", "11", "12", "13", "14", "15", "16", "21", "22", "30", "31", "40", "203"};

const std::vector<qvsim::Fault>& toolkitKinds()
{
    using qvsim::Fault;
    static const std::vector<Fault> kinds = {Fault::OpenForRead, Fault::OpenForWrite, Fault::Close,  Fault::TransformBy,
                                             Fault::Explode,     Fault::TextBox,      Fault::Trans,  Fault::EntGet,
                                             Fault::GetXelName,  Fault::NewRb};
    return kinds;
}

}  // namespace faults_test
