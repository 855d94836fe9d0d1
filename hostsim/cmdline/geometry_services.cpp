// The host's geometry services on entity lists and coordinate systems: qvedTextBox
// and qvedTrans.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/qved.h"
#include "hostsim/docs/documents.h"
#include "hostsim/db/database.h"
#include "hostsim/db/near_globals.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/geometry/coords.h"
#include "hostsim/faults/faults.h"
#include "hostsim/geometry/fonts.h"

namespace qvsim {

namespace {

// The default height of a text list without group 40: the drawing's text size.
double defaultTextHeight(const Database* db)
{
    if (db) {
        auto it = db->sysvars.find(L"textsize");
        if (it == db->sysvars.end())
            it = db->sysvars.find(L"TEXTSIZE");
        if (it != db->sysvars.end()) {
            if (const double* d = std::get_if<double>(&it->second); d && *d > 0.0)
                return *d;
            if (const std::int64_t* i = std::get_if<std::int64_t>(&it->second); i && *i > 0)
                return static_cast<double>(*i);
        }
    }
    return 2.5;
}

// A coordinate system named by a node: the world (kind 0), the current UCS (1, told
// apart by the drawing's UCS stamp, which no two UCSs share) or an entity's own (2, by
// its normal's bits). The words a kind does not use are zero, so two keys compare as
// four words with no branch on the kind.
// A key is left unset until systemOf fills every field: it is made for every point a
// module translates.
struct SystemKey {
    std::uint64_t kind;     // kNoSystem: equal to no key a node makes
    std::uint64_t word[3];  // 1: the UCS stamp; 2: the normal's bits
    const Ucs* ucs;         // kind 1: what a matrix is made from (not compared)
    bool operator==(const SystemKey& o) const
    {
        // Equal keys make bit-identical matrices.
        return ((kind ^ o.kind) | (word[0] ^ o.word[0]) | (word[1] ^ o.word[1]) | (word[2] ^ o.word[2])) == 0;
    }
};

constexpr std::uint64_t kNoSystem = ~std::uint64_t{0};
const Ucs kWorldAlignedUcs{};

// False for a node that names no coordinate system. Inlined into qvedTrans: a command
// translates every corner of every text.
[[gnu::always_inline]] inline bool systemOf(const resbuf* node, SystemKey& key)
{
    if (!node)
        return false;
    const short type = node->restype;
    if (type == TypeShort || type == TypeLong) {
        const int code = type == TypeShort ? node->resval.rint : node->resval.rlong;
        if (code == 0) {
            key.kind = 0;
            key.word[0] = key.word[1] = key.word[2] = 0;
            key.ucs = nullptr;
            return true;
        }
        if (code == 1) {
            const Database* db = currentDatabase();
            key.kind = 1;
            key.word[0] = db ? db->ucsStamp() : 0;  // 0: no drawing, the world-aligned UCS
            key.word[1] = key.word[2] = 0;
            key.ucs = db ? &db->ucs() : &kWorldAlignedUcs;
            return true;
        }
        return false;
    }
    if (type == TypeEntityName || type == -1) {
        const QvDbImpObject* r = resolveEntityName(node->resval.rlname);
        if (!r || r->erased)
            return false;
        key.kind = 2;
        key.ucs = nullptr;
        std::memcpy(&key.word[0], &r->normal.x, sizeof(double));
        std::memcpy(&key.word[1], &r->normal.y, sizeof(double));
        std::memcpy(&key.word[2], &r->normal.z, sizeof(double));
        return true;
    }
    return false;
}

// What systemOf(node, k) && k == key answers, with no key made for a system given by
// its code: a key of the world or the UCS has zero in the words its kind does not use,
// so the kind and the UCS stamp tell it.
[[gnu::always_inline]] inline bool namesSystem(const resbuf* node, const SystemKey& key)
{
    if (node && (node->restype == TypeShort || node->restype == TypeLong)) {
        const int code = node->restype == TypeShort ? node->resval.rint : node->resval.rlong;
        if (code == 0)
            return key.kind == 0;
        if (code == 1) {
            const Database* db = currentDatabase();
            return key.kind == 1 && key.word[0] == (db ? db->ucsStamp() : 0);
        }
        return false;
    }
    SystemKey k;
    return systemOf(node, k) && k == key;
}

// The matrix from the system to world.
QvGeMatrix3d toWorldMatrix(const SystemKey& key)
{
    QvGeMatrix3d m;
    if (key.kind == 1)
        return ucsToWorld(*key.ucs);
    if (key.kind == 2) {
        QvGeVector3d normal;
        std::memcpy(&normal.x, &key.word[0], sizeof(double));
        std::memcpy(&normal.y, &key.word[1], sizeof(double));
        std::memcpy(&normal.z, &key.word[2], sizeof(double));
        return entityToWorld(normal);
    }
    return m.setToIdentity();
}

// The matrices from one system to another. A command translates every corner of every
// text between the same few systems, so the last few matrices are kept, by their
// exact inputs: what is answered is what would be worked out again. A text's corners
// go through one pair of systems and its centre through another, so qvedTrans tries
// the two pairs used last in line, before any call; the host runs on one thread.
// A code that no short node holds: the code of a pair whose second system is no code's.
constexpr std::int32_t kNotACode = 0x10000;
// A UCS stamp no drawing gives (they count up from 1, and no drawing is 0): the pair is
// named by no nodes yet.
constexpr std::uint64_t kNoNodes = ~std::uint64_t{0};

struct KeptMatrix {
    // The two short nodes that named this pair last, each as its 16 bytes from its code on
    // (the code, the bytes after it, the first eight of its value, which hold the code of
    // a short node whole), and the UCS stamp then: nodes of the same bytes, under the same
    // stamp, name the same two systems, whatever their spare bytes hold. A module makes
    // the same two nodes for every point it translates.
    alignas(16) std::uint64_t byNodes[4] = {};
    std::uint64_t byNodesStamp = kNoNodes;
    SystemKey from{kNoSystem, {}, nullptr}, to{kNoSystem, {}, nullptr};
    QvGeMatrix3d m;
    bool identity = false;  // m is the identity to the bit (see translateByIdentity)
    // The code a short node names `to` by (0 the world, 1 the UCS), else kNotACode.
    std::int32_t toCode = kNotACode;
    bool holds(const SystemKey& f, const SystemKey& t) const { return from == f && to == t; }
};

// True when every entry has the bits of the identity's: +0 off the diagonal, 1 on it.
bool isExactIdentity(const QvGeMatrix3d& m)
{
    const QvGeMatrix3d identity;
    return std::memcmp(m.entry, identity.entry, sizeof m.entry) == 0;
}
constexpr std::size_t kKeptMatrices = 4;
KeptMatrix g_kept[kKeptMatrices];
std::size_t g_nextKept = 0;
// The pair used last, and the one before: held as addresses, so that qvedTrans reaches
// them with no arithmetic on an index.
KeptMatrix* g_lastKept = &g_kept[0];
KeptMatrix* g_otherKept = &g_kept[1];

// The kept matrix for the pair, made when none is kept; it becomes the pair used last.
[[gnu::noinline]] const QvGeMatrix3d& keptMatrix(const SystemKey& from, const SystemKey& to)
{
    std::size_t found = kKeptMatrices;
    for (std::size_t i = 0; i < kKeptMatrices && found == kKeptMatrices; ++i)
        if (g_kept[i].holds(from, to))
            found = i;
    if (found == kKeptMatrices) {
        found = g_nextKept;
        g_nextKept = (g_nextKept + 1) % kKeptMatrices;
        KeptMatrix& e = g_kept[found];
        e.byNodesStamp = kNoNodes;
        e.from = from;
        e.to = to;
        e.m = toWorldMatrix(to).inverse() * toWorldMatrix(from);
        e.identity = isExactIdentity(e.m);
        e.toCode = to.kind <= 1 ? static_cast<std::int32_t>(to.kind) : kNotACode;
    }
    if (&g_kept[found] != g_lastKept) {
        g_otherKept = g_lastKept;
        g_lastKept = &g_kept[found];
    }
    return g_kept[found].m;
}

// The slot of each group qvedTextBox reads, by its code + 1 (groups -1 to 71).
constexpr auto kBoxGroupSlot = [] {
    std::array<unsigned char, 73> t{};
    const int codes[] = {-1, 0, 1, 7, 40, 41, 51, 71};
    for (unsigned char i = 0; i < 8; ++i)
        t[static_cast<std::size_t>(codes[i] + 1)] = static_cast<unsigned char>(i + 1);
    return t;
}();

// The codes of a single-line text's list as qvdbEntGet makes it, as far as the last
// group qvedTextBox reads (71). They are all different, so in a list that starts with
// them each group the box reads is the first of its code where this layout puts it.
constexpr short kTextListCodes[] = {-1, 0, 5, 8, 10, 11, 40, 41, 50, 51, 7, 1, 71};
constexpr std::size_t kTextListLength = std::size(kTextListCodes);
consteval std::size_t placeIn(short code)
{
    std::size_t i = 0;
    while (kTextListCodes[i] != code)
        ++i;
    return i;
}

// True when the list starts with that layout, each of its nodes then in `at`; one
// comparison a node and no table, where the walk over any list takes a slot of each.
template <std::size_t... I>
bool startsAsTextList(const resbuf* n, const resbuf* (&at)[kTextListLength], std::index_sequence<I...>)
{
    return ((n && n->restype == kTextListCodes[I] && ((at[I] = n), (n = n->rbnext), true)) && ...);
}

// A node's string against a known one, with no length taken first. A known string that
// holds a zero is longer than any node's string it matches that far: it differs, and the
// node's string is never read past its end.
bool sameChars(const wchar_t* s, std::wstring_view known)
{
    for (wchar_t c : known)
        if (*s++ != c || c == L'\0')
            return false;
    return *s == L'\0';
}

// The same against a literal, its zero included, one character after another with no
// loop: each character is read only when the one before it matched one that is not
// zero, so the node's string is never read past its end.
template <std::size_t... I>
bool sameLiteral(const wchar_t* s, const wchar_t* literal, std::index_sequence<I...>)
{
    return ((s[I] == literal[I]) && ...);
}
template <std::size_t N>
bool sameChars(const wchar_t* s, const wchar_t (&literal)[N])
{
    return sameLiteral(s, literal, std::make_index_sequence<N>{});
}

// Whether an interned spelling holds a zero, for the two asked about last (a drawing's
// texts are in one or two styles): a spelling never changes and is never freed.
struct SpellingKind {
    NameRef spelling = nullptr;
    bool plain = false;
};
SpellingKind g_spellingKinds[2];

[[gnu::noinline]] bool notePlainness(NameRef spelling)
{
    g_spellingKinds[1] = g_spellingKinds[0];
    g_spellingKinds[0] = {spelling, spelling->find(L'\0') == std::wstring::npos};
    return g_spellingKinds[0].plain;
}

[[gnu::always_inline]] inline bool isPlainSpelling(NameRef spelling)
{
    if (g_spellingKinds[0].spelling == spelling)
        return g_spellingKinds[0].plain;
    if (g_spellingKinds[1].spelling == spelling)
        return g_spellingKinds[1].plain;
    return notePlainness(spelling);
}

// N characters of a known string that holds no zero, then the node's string's end, one
// after another with no loop: each is read only when the one before it matched a
// character that is not zero, so the node's string is never read past its end.
template <std::size_t N, std::size_t... I>
[[gnu::always_inline]] inline bool samePlainOf(const wchar_t* s, const wchar_t* known, std::index_sequence<I...>)
{
    return ((s[I] == known[I]) && ...) && s[N] == L'\0';
}
template <std::size_t N>
bool samePlain(const wchar_t* s, const wchar_t* known)
{
    return samePlainOf<N>(s, known, std::make_index_sequence<N>{});
}

// The same for a known string of any length: a style's name is most often short, and
// each length up to 12 has its own run, found by the length.
using SamePlainRun = bool (*)(const wchar_t*, const wchar_t*);
template <std::size_t... N>
constexpr std::array<SamePlainRun, sizeof...(N)> samePlainRuns(std::index_sequence<N...>)
{
    return {&samePlain<N>...};
}
constexpr auto kSamePlainRuns = samePlainRuns(std::make_index_sequence<13>{});

bool samePlainChars(const wchar_t* s, std::wstring_view known)
{
    const wchar_t* k = known.data();
    const std::size_t n = known.size();
    if (n < kSamePlainRuns.size())
        return kSamePlainRuns[n](s, k);
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] != k[i])
            return false;
    return s[n] == L'\0';
}

// A node's string against an interned spelling. One that holds no zero is compared with
// no test of the node's characters for it.
[[gnu::always_inline]] inline bool sameSpelling(const wchar_t* s, NameRef spelling)
{
    if (!isPlainSpelling(spelling))
        return sameChars(s, *spelling);
    return samePlainChars(s, *spelling);
}

// The corners qvedTextBox answers for a box, in the text's reading frame: the first on
// the side the text starts from, the second at the end it runs to, so a backward text
// (which runs towards -x) answers its xMax first. The second corner's x is then the far
// end of the baseline that aligned and fit text reach to.
[[gnu::always_inline]] inline void cornersOf(double xMin, double yMin, double xMax, double yMax, bool mirrorX,
                                             QvGePoint3d& lowerLeft, QvGePoint3d& upperRight)
{
    const double startX = mirrorX ? xMax : xMin, farX = mirrorX ? xMin : xMax;
    lowerLeft = QvGePoint3d(startX, yMin, 0.0);
    upperRight = QvGePoint3d(farX, yMax, 0.0);
}

// The kinds of type name the box measures.
[[gnu::always_inline]] inline bool isSingleLineTypeName(const wchar_t* kind)
{
    return sameChars(kind, L"TEXT") || sameChars(kind, L"ATTDEF") || sameChars(kind, L"ATTRIB");
}

// The box of a drawing text's own list, as qvdbEntGet gives it, in its own style: what the
// whole way (boxOfAnyList) answers, with none of its look-ups for what such a list does not
// lack. False, with nothing found or measured and nothing written, for any other list: the
// whole way answers it then. Once the font is found it answers every case itself, as the
// whole way does from there, so that the font is asked for no more often than there.
[[gnu::always_inline]] inline bool boxOfOwnList(const resbuf* entity, QvGePoint3d& lowerLeft,
                                                QvGePoint3d& upperRight, int& status)
{
    const resbuf* at[kTextListLength];
    if (!startsAsTextList(entity, at, std::make_index_sequence<kTextListLength>{}))
        return false;
    const resbuf *type = at[placeIn(0)], *text = at[placeIn(1)], *styleNode = at[placeIn(7)];
    if (type->resval.rstring && !isSingleLineTypeName(type->resval.rstring))
        return false;
    if (!text->resval.rstring)
        return false;
    const QvDbImpObject* named = resolveEntityName(at[placeIn(-1)]->resval.rlname);
    if (!named || named->erased || !isSingleLineText(named->kind))
        return false;
    const Database* db = currentDatabase();
    if (!db)
        return false;
    const TextRecord& t = asTextRecord(*named);
    const wchar_t* styleChars = styleNode->resval.rstring ? styleNode->resval.rstring : L"Standard";
    const NameRef own = t.style;
    const TextStyle* style = nullptr;
    if (!own || !sameSpelling(styleChars, own) || !(style = db->styleOf(own)) || style->name != own)
        return false;

    TextLineStyle line;
    line.height = at[placeIn(40)]->resval.rreal;
    line.widthFactor = at[placeIn(41)]->resval.rreal;
    line.oblique = at[placeIn(51)]->resval.rreal;
    const int flags = at[placeIn(71)]->resval.rint;
    line.mirrorX = (flags & 2) != 0;
    line.mirrorY = (flags & 4) != 0;
    if (!(line.height > 0.0) || !std::isfinite(line.height) || !(line.widthFactor > 0.0) ||
        !std::isfinite(line.widthFactor) || !std::isfinite(line.oblique))
        return false;
    const std::wstring_view chars = text->resval.rstring;
    if (chars != std::wstring_view(t.text))
        return false;

    status = ResultNormal;
    const TextBoxMemo& memo = t.boxMemo;
    const Font& font = lineFontOfStyle(style, db);
    if (memoHolds(memo, font, static_cast<std::uint32_t>(fontGenerationNow()), line)) {
        cornersOf(memo.xMin, memo.yMin, memo.xMax, memo.yMax, line.mirrorX, lowerLeft, upperRight);
        return true;
    }
    // The list's characters are the record's, compared above: measured as the record's
    // own line, in the font found already, and kept.
    const TextLineBox box = measureIntoMemo(t, font, line);
    cornersOf(box.xMin, box.yMin, box.xMax, box.yMax, line.mirrorX, lowerLeft, upperRight);
    return true;
}

[[gnu::noinline]] int boxOfAnyList(const resbuf* entity, QvGePoint3d& lowerLeft, QvGePoint3d& upperRight);

}  // namespace

}  // namespace qvsim

// A command asks for the box of each text's own list: that is answered the short way when
// no fault is armed; the whole way answers everything else.
int qvedTextBox(const resbuf* entity, QvGePoint3d& lowerLeft, QvGePoint3d& upperRight)
{
    using namespace qvsim;
    int status = ResultError;
    if (!detail::g_faultsActive && boxOfOwnList(entity, lowerLeft, upperRight, status))
        return status;
    return boxOfAnyList(entity, lowerLeft, upperRight);
}

namespace qvsim {
namespace {

int boxOfAnyList(const resbuf* entity, QvGePoint3d& lowerLeft, QvGePoint3d& upperRight)
{
    if (faultHit(Fault::TextBox))
        return ResultError;
    // The groups the box needs, each the first of its code: where a text's own list has
    // them, or found in one walk over any other list.
    enum : unsigned char { kOther, kName, kType, kText, kStyle, kHeight, kWidth, kOblique, kFlags, kSlots };
    const resbuf* group[kSlots];  // kOther is never read
    if (const resbuf* at[kTextListLength];
        startsAsTextList(entity, at, std::make_index_sequence<kTextListLength>{})) {
        group[kName] = at[placeIn(-1)];
        group[kType] = at[placeIn(0)];
        group[kHeight] = at[placeIn(40)];
        group[kWidth] = at[placeIn(41)];
        group[kOblique] = at[placeIn(51)];
        group[kStyle] = at[placeIn(7)];
        group[kText] = at[placeIn(1)];
        group[kFlags] = at[placeIn(71)];
    } else {
        std::fill(std::begin(group), std::end(group), nullptr);
        for (const resbuf* n = entity; n; n = n->rbnext) {
            const auto at = static_cast<unsigned>(n->restype + 1);
            const unsigned slot = at < kBoxGroupSlot.size() ? kBoxGroupSlot[at] : unsigned{kOther};
            if (!group[slot])
                group[slot] = n;  // the first of the rest is kept too, and never read
        }
    }
    const resbuf *type = group[kType], *text = group[kText], *styleNode = group[kStyle], *h = group[kHeight],
                 *wf = group[kWidth], *ob = group[kOblique], *flagsNode = group[kFlags], *nameNode = group[kName];
    if (type && type->resval.rstring) {
        const wchar_t* kind = type->resval.rstring;
        if (!isSingleLineTypeName(kind))
            return ResultError;
    }
    if (!text || !text->resval.rstring)
        return ResultError;

    // A list of a text in the drawing is measured through that text's memo, which
    // answers only for the values it was measured with.
    const QvDbImpObject* named = nameNode ? resolveEntityName(nameNode->resval.rlname) : nullptr;
    if (named && (named->erased || !isSingleLineText(named->kind)))
        named = nullptr;

    const Database* db = currentDatabase();
    const wchar_t* styleChars = styleNode && styleNode->resval.rstring ? styleNode->resval.rstring : L"Standard";
    const TextStyle* style = nullptr;
    bool styleFound = false;
    if (db && named) {
        // The list of a text names the text's own style as the table spells it: found by
        // the record's reference, with no comparison of names.
        const NameRef own = asTextRecord(*named).style;
        if (own && sameSpelling(styleChars, own) && (style = db->styleOf(own)) && style->name == own)
            styleFound = true;
        else
            style = nullptr;
    }
    if (db && !styleFound) {
        const int i = db->findStyle(styleChars);
        style = i >= 0 ? &db->styles()[static_cast<std::size_t>(i)] : nullptr;
    }

    LineSpec spec;
    spec.style = style ? style->name : internName(styleChars);
    spec.text = text->resval.rstring;
    TextLineStyle& line = spec.line;
    line.height = h ? h->resval.rreal : defaultTextHeight(db);
    line.widthFactor = wf ? wf->resval.rreal : (style ? style->widthFactor : 1.0);
    line.oblique = ob ? ob->resval.rreal : (style ? style->oblique : 0.0);
    if (flagsNode) {
        line.mirrorX = (flagsNode->resval.rint & 2) != 0;
        line.mirrorY = (flagsNode->resval.rint & 4) != 0;
    }
    if (!(line.height > 0.0) || !std::isfinite(line.height) || !(line.widthFactor > 0.0) ||
        !std::isfinite(line.widthFactor) || !std::isfinite(line.oblique))
        return ResultError;

    // `style` is what looking up the style the LineSpec names answers: the record's
    // reference found it, or the first entry of that name did (which that reference
    // finds too), or no entry has the name. So the font is found from it with no second
    // look-up.
    // A list of the text's own characters is answered from the record's memo when that
    // holds the list's font and sizes, with no call to measure; measureLineOf answers the
    // same, measures otherwise, and keeps the new box.
    if (named) {
        const TextRecord& t = asTextRecord(*named);
        if (spec.text == std::wstring_view(t.text)) {
            const TextBoxMemo& memo = t.boxMemo;
            if (memoHolds(memo, fontOfStyle(style, db), static_cast<std::uint32_t>(fontCacheGeneration()), line)) {
                cornersOf(memo.xMin, memo.yMin, memo.xMax, memo.yMax, line.mirrorX, lowerLeft, upperRight);
                return ResultNormal;
            }
        }
    }
    const TextLineBox box =
        named ? measureLineOf(asTextRecord(*named), spec, style, db) : measureLine(spec, style, db);
    cornersOf(box.xMin, box.yMin, box.xMax, box.yMax, line.mirrorX, lowerLeft, upperRight);
    return ResultNormal;
}


// The products QvGePoint3d::transformBy makes, in its order. A displacement leaves the
// translation column out, as QvGeVector3d::transformBy does.
[[gnu::always_inline]] inline void applyTranslation(const QvGeMatrix3d& m, const QvGePoint3d& point,
                                                    int displacement, QvGePoint3d& result)
{
    const double x = point.x, y = point.y, z = point.z;
    const double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z;
    const double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z;
    const double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z;
    result = displacement ? QvGePoint3d(nx, ny, nz)
                          : QvGePoint3d(nx + m.entry[0][3], ny + m.entry[1][3], nz + m.entry[2][3]);
}

// A point through the exact identity, as applyTranslation gives it when no coordinate
// is infinite or NaN: each product with a +0 entry is a zero, and a finite coordinate
// plus zeros ending with the +0 of the translation column is the coordinate itself, a
// -0 turned +0, which is what adding +0 once gives. False (nothing written) otherwise.
[[gnu::always_inline]] inline bool translateByIdentity(const QvGePoint3d& point, QvGePoint3d& result)
{
#if defined(__SSE2__)
    // The same sums two coordinates at a time: each lane of `spread` is NaN when a
    // coordinate it holds is infinite or NaN, and adding +0 is the same in either lane.
    static_assert(sizeof(QvGePoint3d) == 3 * sizeof(double) && offsetof(QvGePoint3d, y) == sizeof(double),
                  "a point is its three coordinates in order");
    const __m128d xy = _mm_loadu_pd(&point.x);
    const __m128d z = _mm_load_sd(&point.z);  // its upper lane +0
    const __m128d spread = _mm_add_pd(_mm_sub_pd(xy, xy), _mm_sub_sd(z, z));
    if (_mm_movemask_pd(_mm_cmpunord_pd(spread, spread)) != 0)
        return false;
    const __m128d zero = _mm_setzero_pd();
    _mm_storeu_pd(&result.x, _mm_add_pd(xy, zero));
    _mm_store_sd(&result.z, _mm_add_sd(z, zero));
    return true;
#else
    const double x = point.x, y = point.y, z = point.z;
    if (!((x - x) + (y - y) + (z - z) == 0.0))  // NaN when any is infinite or NaN
        return false;
    result = QvGePoint3d(x + 0.0, y + 0.0, z + 0.0);
    return true;
#endif
}

// True when the key is an entity's own system of that normal, compared by its bits.
[[gnu::always_inline]] inline bool isSystemOfNormal(const QvGeVector3d& normal, const SystemKey& key)
{
    static_assert(sizeof normal == sizeof key.word, "a normal is its three coordinates");
    if (key.kind != 2)
        return false;
    std::uint64_t z;
    std::memcpy(&z, &normal.z, sizeof z);
#if defined(__SSE2__)
    // x and y compared in a vector register: the comparison then needs no more general
    // registers than qvedTrans has free, and the call saves and restores none.
    const __m128i xy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&normal.x));
    const __m128i keyXy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&key.word[0]));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(xy, keyXy)) == 0xFFFF && z == key.word[2];
#else
    std::uint64_t x, y;
    std::memcpy(&x, &normal.x, sizeof x);
    std::memcpy(&y, &normal.y, sizeof y);
    return ((x ^ key.word[0]) | (y ^ key.word[1])) == 0 && z == key.word[2];
#endif
}

// The one of the two pairs used last (that one first) whose first system the node names;
// null when neither is. An entity is resolved once for both, and no key is made.
// The pair before the last is read only once the last has not matched: so that the
// path to the last holds no register for it, and saves none.
[[gnu::always_inline]] inline KeptMatrix* keptFrom(const resbuf* node)
{
    if (node && (node->restype == TypeEntityName || node->restype == -1)) {
        const QvDbImpObject* r = resolveEntityName(node->resval.rlname);
        if (!r || r->erased)
            return nullptr;
        if (isSystemOfNormal(r->normal, g_lastKept->from))
            return g_lastKept;
        return isSystemOfNormal(r->normal, g_otherKept->from) ? g_otherKept : nullptr;
    }
    if (namesSystem(node, g_lastKept->from))
        return g_lastKept;
    return namesSystem(node, g_otherKept->from) ? g_otherKept : nullptr;
}

// What namesSystem(node, kept.to) answers. The module names the second system by a short
// code: compared with the pair's own code, and then the UCS stamp for the UCS, in a few
// loads; any other node (a long code, an entity, another code) goes the whole way.
[[gnu::always_inline]] inline bool namesSecondSystem(const resbuf* node, const KeptMatrix& kept)
{
    if (node && node->restype == TypeShort && node->resval.rint == kept.toCode) {
        if (kept.toCode == 0)
            return true;
        // With no drawing the UCS is the world-aligned one, kept with the stamp 0.
        if (const Database* db = currentDatabase()) [[likely]]
            return kept.to.word[0] == db->ucsStamp();
        return kept.to.word[0] == 0;
    }
    return namesSystem(node, kept.to);
}

// The UCS stamp a key of the UCS holds now (0 with no drawing), which a pair named by
// nodes is kept under.
[[gnu::always_inline]] inline std::uint64_t ucsStampNow()
{
    const Database* db = currentDatabase();
    return db ? db->ucsStamp() : 0;
}

static_assert(offsetof(resbuf, restype) == sizeof(void*) && offsetof(resbuf, resval) == 16 &&
                  sizeof(resbuf) >= 32,
              "a node's 16 bytes from its code on are its code word and its value's first eight");
inline const char* codeBytesOf(const resbuf* node)
{
    return reinterpret_cast<const char*>(node) + offsetof(resbuf, restype);
}

// True when the two nodes are, byte for byte from their codes on, the ones that named the
// kept pair last, under the stamp it was kept under: one comparison for the two, with none
// of a node's fields taken apart.
[[gnu::always_inline]] inline bool namedByNodes(const KeptMatrix& kept, const resbuf* from, const resbuf* to,
                                                std::uint64_t stamp)
{
    if (kept.byNodesStamp != stamp)
        return false;
#if defined(__SSE2__)
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codeBytesOf(from)));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codeBytesOf(to)));
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(f, _mm_load_si128(reinterpret_cast<const __m128i*>(&kept.byNodes[0]))),
                                       _mm_cmpeq_epi8(t, _mm_load_si128(reinterpret_cast<const __m128i*>(&kept.byNodes[2]))));
    return _mm_movemask_epi8(same) == 0xFFFF;
#else
    std::uint64_t w[4];
    std::memcpy(&w[0], codeBytesOf(from), 2 * sizeof(std::uint64_t));
    std::memcpy(&w[2], codeBytesOf(to), 2 * sizeof(std::uint64_t));
    return ((w[0] ^ kept.byNodes[0]) | (w[1] ^ kept.byNodes[1]) | (w[2] ^ kept.byNodes[2]) |
            (w[3] ^ kept.byNodes[3])) == 0;
#endif
}

// After a translation through `kept` named by these nodes: two short nodes are noted for
// the next, whose bytes then name the same systems (a short node's system is its type and
// its code, both within the bytes noted, and the UCS's stamp).
inline void noteNodes(KeptMatrix& kept, const resbuf* from, const resbuf* to)
{
    if (from->restype != TypeShort || to->restype != TypeShort)
        return;
    std::memcpy(&kept.byNodes[0], codeBytesOf(from), 2 * sizeof(std::uint64_t));
    std::memcpy(&kept.byNodes[2], codeBytesOf(to), 2 * sizeof(std::uint64_t));
    kept.byNodesStamp = ucsStampNow();
}

// Out of line, so that the identity's path does not pay for the general sums' setting up;
// it answers the call's status, so that it is reached with a jump and no frame.
[[gnu::noinline]] int applyKept(const QvGeMatrix3d& m, const QvGePoint3d& point, QvGePoint3d& result)
{
    applyTranslation(m, point, 0, result);
    return ResultNormal;
}

// Every translation but one between the two pairs of systems used last: a failure to
// arm, a node that names no system, or a matrix to find among the kept ones or make.
[[gnu::noinline]] int translateAnyPair(const QvGePoint3d& point, const resbuf* from, const resbuf* to,
                                       int displacement, QvGePoint3d& result)
{
    if (faultHit(Fault::Trans))
        return ResultError;
    SystemKey fromSystem, toSystem;
    if (!systemOf(from, fromSystem) || !systemOf(to, toSystem))
        return ResultError;
    applyTranslation(keptMatrix(fromSystem, toSystem), point, displacement, result);
    noteNodes(*g_lastKept, from, to);  // keptMatrix made the pair the one used last
    return ResultNormal;
}

// A point through a kept pair.
[[gnu::always_inline]] inline int translateByKept(const KeptMatrix& kept, const QvGePoint3d& point, QvGePoint3d& result)
{
    // A drawing in the world's own system with texts in its plane makes every pair the
    // identity.
    if (kept.identity && translateByIdentity(point, result))
        return ResultNormal;
    return applyKept(kept.m, point, result);
}

// The one of the two pairs used last that the nodes name, found by their systems' keys
// (the first system given by anything, an entity most often), made the pair used last;
// null when neither is.
[[gnu::always_inline]] inline KeptMatrix* keptPairNamed(const resbuf* from, const resbuf* to)
{
    KeptMatrix* kept = keptFrom(from);
    if (!kept || !namesSecondSystem(to, *kept))
        return nullptr;
    if (KeptMatrix* last = g_lastKept; kept != last) {
        g_otherKept = last;
        g_lastKept = kept;
    }
    return kept;
}

// A point from a short node that names neither of the two pairs used last as the nodes
// that named it did: once the systems are found, these nodes are noted for the next.
[[gnu::noinline]] int translateByNewNodes(const QvGePoint3d& point, const resbuf* from, const resbuf* to,
                                          QvGePoint3d& result)
{
    KeptMatrix* kept = keptPairNamed(from, to);
    if (!kept)
        return translateAnyPair(point, from, to, 0, result);
    noteNodes(*kept, from, to);
    return translateByKept(*kept, point, result);
}

}  // namespace
}  // namespace qvsim

// A command translates every corner of every text, almost always between one of the two
// pairs of systems it used last: those are tried with no call made, each key compared as
// soon as it is known; anything else goes the whole way.
int qvedTrans(const QvGePoint3d& point, const resbuf* from, const resbuf* to, int displacement,
              QvGePoint3d& result)
{
    using namespace qvsim;
    // A displacement (which the commands never ask for) finds its kept matrix the whole
    // way, which answers the same matrix: the points' path then holds one value fewer.
    if ((static_cast<int>(detail::g_faultsActive) | displacement) != 0) [[unlikely]]
        return translateAnyPair(point, from, to, displacement, result);
    if (!from || !to)
        return translateAnyPair(point, from, to, 0, result);
    // Two systems named by short codes (the world, the UCS): the nodes that named one of
    // the two pairs used last, byte for byte, name it again.
    if (from->restype == TypeShort) {
        const std::uint64_t stamp = ucsStampNow();
        if (const KeptMatrix* last = g_lastKept; namedByNodes(*last, from, to, stamp)) [[likely]]
            return translateByKept(*last, point, result);
        KeptMatrix* other = g_otherKept;
        if (!namedByNodes(*other, from, to, stamp))
            return translateByNewNodes(point, from, to, result);
        g_otherKept = g_lastKept;
        g_lastKept = other;
        return translateByKept(*other, point, result);
    }
    if (KeptMatrix* kept = keptPairNamed(from, to))
        return translateByKept(*kept, point, result);
    return translateAnyPair(point, from, to, 0, result);
}
