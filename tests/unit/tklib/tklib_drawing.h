// The toolkit's test drawing: every text kind, loaded fresh for each test, with helpers
// that read the host directly so expectations do not go through the toolkit.
#pragma once

#include <string>
#include <vector>

#include "crxapps/tklib/utility.h"
#include "tests/support/host_fixture.h"

namespace tklibtest {

// Handles of tests/fixtures/tklib_texts.json.
namespace handle {
constexpr const char* kLeft = "201";         // TEXT, left, rotation 0
constexpr const char* kSixth = "202";        // TEXT, rotation pi/6
constexpr const char* kUpright = "203";      // TEXT, rotation pi/2, slanted narrow style
constexpr const char* kBackwards = "204";    // TEXT, rotation 3.6, descenders
constexpr const char* kTilted = "205";       // TEXT whose normal is not +Z
constexpr const char* kCentred = "206";      // TEXT justified (1, 2)
constexpr const char* kRight = "207";        // TEXT justified (2, 0), rotation 0.25
constexpr const char* kLockedText = "208";   // TEXT on a locked layer
constexpr const char* kAttdef = "209";       // ATTDEF, rotation 0.3
constexpr const char* kInsert = "20A";       // INSERT carrying one attribute
constexpr const char* kAttrib = "20B";       // ATTRIB of the INSERT, rotation 0.5
constexpr const char* kMText = "20C";        // MTEXT, two paragraphs, attachment 1
constexpr const char* kMTextFramed = "20D";  // MTEXT, width 20, rotation 0.7, attachment 5
constexpr const char* kMTextTilted = "20E";  // MTEXT whose normal is not +Z, attachment 9
constexpr const char* kLockedMText = "20F";  // MTEXT on a locked layer
constexpr const char* kRText = "210";        // RTEXT, height 3, rotation 0.2
constexpr const char* kLine = "211";         // LINE
}  // namespace handle

// Single-line kinds (TEXT, ATTDEF, ATTRIB) on unlocked layers, and the MTEXTs.
const std::vector<const char*>& singleLineHandles();
const std::vector<const char*>& mtextHandles();

// The fifteen justifications a user can name.
struct Pair {
    int h, v;
};
const std::vector<Pair>& validPairs();
// The attachment point a pair stands for on MTEXT, as the justification table gives it.
int attachmentOf(Pair p);

// The UCS set-ups each geometric case runs under: world, and moved and rotated.
struct UcsCase {
    const char* name;
    std::vector<const wchar_t*> commands;  // arguments of the host's UCS command, in order
};
const std::vector<UcsCase>& ucsCases();

std::wstring reportOf(const wchar_t* message);

class TklibDrawing : public qvtest::HostFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh copy of the drawing, made current (the earlier one is closed).
    void reloadDrawing();
    void applyUcs(const UcsCase& ucs);
    // Current UCS <-> world, from the host's own matrices.
    QvGePoint3d ucsToWorld(const QvGePoint3d& p) const;

    // The whole drawing as the host would save it: equal text means nothing changed.
    std::string drawingText() const;

    // The pair a single-line text carries, or the attachment of an MTEXT, read from the host.
    Pair textModes(QvDbObjectId id) const;
    int attachment(QvDbObjectId id) const;
    // Gives the object a justification through the host, for a starting state.
    void setModesByHost(QvDbObjectId id, Pair p);
    void setAttachmentByHost(QvDbObjectId id, int attachment);

    // The toolkit's corners (asserted to succeed) and their centre in world coordinates.
    TextCorners cornersOf(QvDbObjectId id);
    QvGePoint3d worldCentre(QvDbObjectId id);

    // The host's text box of a single-line text's entity list (its unrotated frame,
    // relative to its start point).
    void hostTextBox(QvDbObjectId id, QvGePoint3d& lowerLeft, QvGePoint3d& upperRight) const;
};

// Points agree to within `tol` in every coordinate.
::testing::AssertionResult near(const QvGePoint3d& a, const QvGePoint3d& b, double tol);

}  // namespace tklibtest
