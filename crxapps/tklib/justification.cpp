// Justification codes: the two conversion tables and reading any text object's pair.
#include "crxapps/tklib/justification.h"

#include "crxapps/tklib/open_object.h"
#include "crxapps/tklib/report_error.h"
#include "crxapps/tklib/text_kinds.h"

namespace {

constexpr int kRefused = 0;

// Attachment point by [horzMode][vertMode]; 0 marks a refused pair. Modes 3, 4 and 5
// exist only on the baseline.
constexpr int kAttachmentOfPair[6][4] = {
    {7, 7, 4, 1},                          // left
    {8, 8, 5, 2},                          // center
    {9, 9, 6, 3},                          // right
    {7, kRefused, kRefused, kRefused},     // aligned
    {5, kRefused, kRefused, kRefused},     // middle
    {7, kRefused, kRefused, kRefused},     // fit
};

// Pair by attachment point 1..9. Not the inverse of the table above: 5 gives middle,
// and the bottom row gives bottom, never baseline.
constexpr Justification kPairOfAttachment[9] = {
    {0, 3}, {1, 3}, {2, 3},
    {0, 2}, {4, 0}, {2, 2},
    {0, 1}, {1, 1}, {2, 1},
};

}  // namespace

bool qvtkTextJustToMtextJust(int horzMode, int vertMode, int& attachment)
{
    const bool inRange = horzMode >= 0 && horzMode <= 5 && vertMode >= 0 && vertMode <= 3;
    const int found = inRange ? kAttachmentOfPair[horzMode][vertMode] : kRefused;
    if (found == kRefused) {
        reportError(L"Invalid justification code in qvtkTextJustToMtextJust");
        return false;
    }
    attachment = found;
    return true;
}

bool qvtkMtextJustToTextJust(int attachment, int& horzMode, int& vertMode)
{
    if (attachment < 1 || attachment > 9) {
        reportError(L"Invalid justification code in qvtkMtextJustToTextJust");
        return false;
    }
    horzMode = kPairOfAttachment[attachment - 1].horzMode;
    vertMode = kPairOfAttachment[attachment - 1].vertMode;
    return true;
}

bool getTextJustification(QvDbObjectId id, int& horzMode, int& vertMode)
{
    OpenObject<QvDbEntity> entity;
    if (entity.open(id, QvDb::kForRead) != Qvhx::eOk)
        return false;
    if (QvDbText* text = asText(entity.get())) {
        horzMode = text->horizontalMode();
        vertMode = text->verticalMode();
        return true;
    }
    if (QvDbMText* mtext = asMText(entity.get()))
        return qvtkMtextJustToTextJust(mtext->attachment(), horzMode, vertMode);
    if (isRText(id)) {  // asked while the object is still open for read
        horzMode = 0;
        vertMode = 3;
        return true;
    }
    return false;
}
