// The font search: fonts by style entry and drawing folder (beside the drawing, the
// shipped fonts, the system's folders), faces by family with bold and italic, the
// stand-in font, and the notes and failures the search gives.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hostsim/base/utf8.h"
#include "hostsim/geometry/font_face.h"
#include "hostsim/geometry/font_files.h"
#include "hostsim/geometry/font_registry.h"
#include "hostsim/geometry/fonts.h"

namespace qvsim {

namespace detail {
LastFont g_lastFont;
std::uint64_t g_fontGeneration = 1;
std::atomic<std::uint64_t> g_measureStamp{0};
}  // namespace detail

namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::wstring printableName(const std::string& name)
{
    std::wstring wide = fromUtf8(name);
    for (wchar_t& c : wide)
        if (c < 0x20 || c == 0x7f)
            c = L'?';
    return wide;
}

// Everything the font search keeps: the FreeType library, the fonts by file, the
// search results by style entry and folder, and the notes given.
class FontRegistry {
public:
    ~FontRegistry()
    {
        reset();  // the faces go before their library
        if (m_library)
            FT_Done_FreeType(m_library);
    }

    const Font& find(const FontSpec& spec)
    {
        // Measuring asks for the same font again and again: that is answered without a
        // lookup and without copying the names.
        if (const Font* last = lastFontFound(spec.fontFile, spec.drawingFolder))
            return *last;
        const std::string key = spec.fontFile + '\n' + spec.drawingFolder;
        if (auto it = m_lookups.find(key); it != m_lookups.end())
            return remember(spec, it->second);
        FontTrouble trouble;
        const Font* font = search(spec, trouble);
        if (!font && trouble.passing) {
            noteFailure(spec.fontFile, trouble.reason);
            FontTrouble ignored;
            return fallback(ignored);  // for this time only: neither looked up nor remembered
        }
        if (!font) {
            FontTrouble fallbackTrouble;
            font = &fallback(fallbackTrouble);
            if (fallbackTrouble.passing)
                return *font;  // the built-in metric, this time only
            if (!spec.fontFile.empty())
                noteOnce(spec.fontFile, L"Font \"" + printableName(spec.fontFile) + L"\" " +
                                            (trouble.reason.empty() ? L"not found"
                                                                    : L"cannot be read (" + fromUtf8(trouble.reason) + L")") +
                                            L": using " + (font->isBuiltIn() ? L"a built-in metric" : L"DejaVu Sans") +
                                            L" instead.");
        }
        m_lookups.emplace(key, font);
        return remember(spec, font);
    }

    // A face by file or family name with the bold and italic flags asked for; null
    // when neither the file nor the family is found.
    const Font* findFace(const FaceRequest& request)
    {
        const std::string key = request.name + '\n' + request.drawingFolder + '\n' + request.base->file() + '\n' +
                                char('0' + request.bold) + char('0' + request.italic);
        if (auto it = m_faceLookups.find(key); it != m_faceLookups.end())
            return it->second;
        const Font* found = searchFace(request);
        m_faceLookups.emplace(key, found);
        return found;
    }

    void noteMissingFace(const std::string& name, const std::wstring& instead)
    {
        noteOnce("\n(face)" + name, L"Font \"" + printableName(name) + L"\" not found: using " + instead + L" instead.");
    }

    std::string takeFailure() { return std::exchange(m_failure, std::string()); }

    void setSink(std::function<void(const std::wstring&)> sink) { m_sink = std::move(sink); }

    // The font used in place of one not found, and for characters a font lacks.
    const Font& fallbackFont()
    {
        FontTrouble ignored;
        return fallback(ignored);
    }

    void reset()
    {
        detail::g_lastFont = detail::LastFont{};
        m_lookups.clear();
        m_fonts.clear();
        m_builtIn.reset();
        m_fallback = nullptr;
        m_noted.clear();
        m_fixedListings.clear();
        m_fixedListed = false;
        m_faceLookups.clear();
        m_faceIndex.clear();
        m_failure.clear();
    }

private:
    const Font& remember(const FontSpec& spec, const Font* font)
    {
        // Emptied first: names copied only in part never answer the font found before.
        detail::LastFont& last = detail::g_lastFont;
        last.font = nullptr;
        last.fontFile = spec.fontFile;
        last.drawingFolder = spec.drawingFolder;
        last.font = font;
        return *font;
    }

    // Beside the drawing (listed for each name not looked up before, so that a font
    // copied there is seen), then the fonts shipped with the host and the system's folders
    // (listed once: they do not change while the host runs). Of those, the first file of
    // the name is the font: one that cannot be read leaves its reason in `trouble` and is
    // replaced, rather than passed over for another copy (the shipped DejaVu Sans and the
    // system's are both found by one name, and may differ).
    const Font* search(const FontSpec& spec, FontTrouble& trouble)
    {
        const std::vector<std::string> names = fontFileCandidates(fontFileName(spec.fontFile));
        if (names.empty())
            return nullptr;
        std::error_code listed;
        const FontFolderListing beside = listFontFolder(spec.drawingFolder, false, &listed);
        if (const std::string path = findInListing(beside, names); !path.empty())
            return open(path, trouble);
        if (listed && passingError(listed)) {
            trouble = {"cannot read the folder " + spec.drawingFolder + ": " + listed.message(), true};
            return nullptr;
        }
        const std::vector<FontFolderListing>* fixed = fixedListings(trouble);
        if (!fixed)
            return nullptr;
        for (const FontFolderListing& listing : *fixed)
            if (const std::string path = findInListing(listing, names); !path.empty())
                return open(path, trouble);
        return nullptr;
    }

    const Font* openFound(const std::string& path, FontTrouble& trouble)
    {
        return path.empty() ? nullptr : open(path, trouble);
    }

    // The file name is tried first (its family then gives the other faces); else the
    // name is a family name. Of the family's faces the one whose flags match wins; a
    // family without such a face answers the face found by file, or its first face.
    const Font* searchFace(const FaceRequest& request)
    {
        const Font* byFile = request.name.empty() ? request.base : nullptr;
        if (!byFile && !fontFileCandidates(fontFileName(request.name)).empty()) {
            const std::vector<std::string> names = fontFileCandidates(fontFileName(request.name));
            byFile = openFound(findInListing(listFontFolder(request.drawingFolder, false), names));
            for (const FontFolderListing& listing : fixedListings())
                if (!byFile)
                    byFile = openFound(findInListing(listing, names));
        }
        if (byFile && byFile->isBold() == request.bold && byFile->isItalic() == request.italic)
            return byFile;
        const std::string family = byFile ? byFile->family() : asciiLower(request.name);
        if (family.empty())
            return byFile;
        const Font* anyFace = nullptr;
        for (const FaceEntry& face : facesOf(request.drawingFolder)) {
            if (face.family != family)
                continue;
            if (face.bold == request.bold && face.italic == request.italic)
                if (const Font* font = open(face.path))
                    return font;
            if (!anyFace && !byFile)
                anyFace = open(face.path);
        }
        return byFile ? byFile : anyFace;
    }

    struct FaceEntry {
        std::string path, family;
        bool bold = false, italic = false;
    };

    // Every face of the drawing's folder and of the fixed folders, by family: read once
    // per folder, on the first paragraph that names a family.
    std::vector<FaceEntry> facesOf(const std::string& drawingFolder)
    {
        std::vector<FaceEntry> all = indexOf(drawingFolder, listFontFolder(drawingFolder, false));
        for (std::size_t i = 0; i < fixedListings().size(); ++i) {
            const std::vector<FaceEntry> fixed = indexOf("\n" + std::to_string(i), fixedListings()[i]);
            all.insert(all.end(), fixed.begin(), fixed.end());
        }
        return all;
    }

    const std::vector<FaceEntry>& indexOf(const std::string& key, const FontFolderListing& listing)
    {
        auto [it, added] = m_faceIndex.try_emplace(key);
        if (!added || !library())
            return it->second;
        std::vector<std::pair<std::string, std::string>> files(listing.begin(), listing.end());
        std::sort(files.begin(), files.end());  // a stable order: the first face found wins
        for (const auto& [name, path] : files) {
            FT_Face face = nullptr;
            if (FT_New_Face(m_library, path.c_str(), 0, &face) != 0)
                continue;
            if (FT_IS_SCALABLE(face) && face->family_name)
                it->second.push_back({path, asciiLower(face->family_name), (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                                      (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0});
            FT_Done_Face(face);
        }
        return it->second;
    }

    // The fixed folders' listings for the family search; none while a folder cannot be
    // read for a cause that may pass.
    const std::vector<FontFolderListing>& fixedListings()
    {
        FontTrouble ignored;
        static const std::vector<FontFolderListing> none;
        const std::vector<FontFolderListing>* fixed = fixedListings(ignored);
        return fixed ? *fixed : none;
    }

    // The family search asks without a reason to give.
    const Font* open(const std::string& path)
    {
        FontTrouble ignored;
        return open(path, ignored);
    }
    const Font* openFound(const std::string& path)
    {
        FontTrouble ignored;
        return openFound(path, ignored);
    }

    // Null (with the reason in `trouble`) when a folder could not be read for a cause
    // that may pass; the listings are then made again next time.
    const std::vector<FontFolderListing>* fixedListings(FontTrouble& trouble)
    {
        if (!m_fixedListed) {
            std::vector<std::string> folders;
            if (const std::string shipped = shippedFontFolder(); !shipped.empty())
                folders.push_back(shipped);
            folders.insert(folders.end(), systemFontFolders().begin(), systemFontFolders().end());
            std::vector<FontFolderListing> listings;
            for (const std::string& folder : folders) {
                std::error_code listed;
                listings.push_back(listFontFolder(folder, true, &listed));
                if (listed && passingError(listed)) {
                    trouble = {"cannot read the folder " + folder + ": " + listed.message(), true};
                    return nullptr;
                }
            }
            m_fixedListings = std::move(listings);
            m_fixedListed = true;
        }
        return &m_fixedListings;
    }

    // The font in a file, loaded once; null when it cannot be used, with the reason
    // (remembered too, unless it may pass).
    const Font* open(const std::string& path, FontTrouble& trouble)
    {
#if defined(_WIN32)
        // Windows has two separators: one file, one key, however its path was joined.
        const std::string key = std::filesystem::path(path).lexically_normal().string();
#else
        const std::string& key = path;
#endif
        if (auto it = m_fonts.find(key); it != m_fonts.end()) {
            trouble = it->second.trouble;
            return it->second.font.get();
        }
        FontSlot slot;
        slot.font = load(path, slot.trouble);
        trouble = slot.trouble;
        if (!slot.font && slot.trouble.passing)
            return nullptr;
        return m_fonts.emplace(key, std::move(slot)).first->second.font.get();
    }

    std::unique_ptr<Font> load(const std::string& path, FontTrouble& trouble)
    {
        if (!library()) {
            trouble = {"FreeType cannot start", true};
            return nullptr;
        }
        return openFontFace(m_library, path, trouble);
    }

    // DejaVu Sans, else the built-in metric. When DejaVu Sans could not be read for a
    // cause that may pass, the built-in metric stands in this time only.
    const Font& fallback(FontTrouble& trouble)
    {
        if (m_fallback)
            return *m_fallback;
        // The shipped copy first, so that text measures the same on every machine.
        const Font* font = nullptr;
        if (const std::string shipped = shippedFontFolder(); !shipped.empty())
            font = open((std::filesystem::path(shipped) / "DejaVuSans.ttf").string(), trouble);
        if (!font && !trouble.passing)
            font = open(kDejaVuSans, trouble);
        if (!font && !trouble.passing)
            if (const std::vector<FontFolderListing>* fixed = fixedListings(trouble))
                for (const FontFolderListing& listing : *fixed)
                    if ((font = openFound(findInListing(listing, {"DejaVuSans.ttf"}), trouble)) || trouble.passing)
                        break;
        if (!m_builtIn)
            m_builtIn = makeBuiltInFont();
        if (!font && trouble.passing) {
            noteFailure("DejaVuSans.ttf", trouble.reason);
            return *m_builtIn;
        }
        m_fallback = font ? font : m_builtIn.get();
        if (!font)
            noteOnce("\n(no DejaVu Sans)", L"DejaVu Sans is not installed: text is measured with a built-in metric.");
        return *m_fallback;
    }

    FT_Library library()
    {
        if (!m_library && FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;  // tried again next time
        return m_library;
    }

    // The first font of this piece of work that could not be read for a cause that may
    // pass; the work is told when it asks.
    void noteFailure(const std::string& fontFile, const std::string& reason)
    {
        if (m_failure.empty())
            m_failure = "cannot read the font \"" + toUtf8(printableName(fontFile)) + "\": " + reason;
    }

    void noteOnce(const std::string& key, const std::wstring& note)
    {
        if (!m_noted.insert(key).second)
            return;
        if (m_sink)
            m_sink(note);
        else
            std::cerr << toUtf8(note) << '\n';
    }

    struct FontSlot {
        std::unique_ptr<Font> font;  // null: the file cannot be used, for `trouble`
        FontTrouble trouble;
    };

    FT_Library m_library = nullptr;
    std::map<std::string, FontSlot> m_fonts;
    std::unique_ptr<Font> m_builtIn;
    const Font* m_fallback = nullptr;
    std::unordered_map<std::string, const Font*> m_lookups;
    std::set<std::string> m_noted;
    std::vector<FontFolderListing> m_fixedListings;
    bool m_fixedListed = false;
    std::unordered_map<std::string, const Font*> m_faceLookups;
    std::unordered_map<std::string, std::vector<FaceEntry>> m_faceIndex;
    std::function<void(const std::wstring&)> m_sink;
    std::string m_failure;
};
FontRegistry& registry()
{
    static FontRegistry r;
    return r;
}

}  // namespace


const Font& findFont(const FontSpec& spec) { return registry().find(spec); }

namespace {

// Any font but the last one found: out of line, so that finding that one (as every text
// a command measures does) makes no frame.
[[gnu::noinline]] const Font& findFontBySpec(std::string_view fontFile, std::string_view drawingFolder)
{
    return registry().find(FontSpec{std::string(fontFile), std::string(drawingFolder)});
}

}  // namespace

const Font& findFont(std::string_view fontFile, std::string_view drawingFolder)
{
    if (const Font* last = lastFontFound(fontFile, drawingFolder))
        return *last;
    return findFontBySpec(fontFile, drawingFolder);
}
void setFontNoteSink(std::function<void(const std::wstring&)> sink) { registry().setSink(std::move(sink)); }

const Font& findFontFace(const FaceRequest& request)
{
    if (const Font* face = registry().findFace(request))
        return *face;
    registry().noteMissingFace(request.name, L"the paragraph's own font");
    return *request.base;
}

const Font* substituteFont()
{
    const Font& fallback = registry().fallbackFont();
    return fallback.isBuiltIn() ? nullptr : &fallback;
}

std::string takeFontFailure() { return registry().takeFailure(); }
void resetFontCache()
{
    registry().reset();
    ++detail::g_fontGeneration;
    measureInputsMayChange();
}

std::uint64_t measureStamp()
{
    static std::atomic<std::uint64_t> given{0};
    std::uint64_t now = detail::g_measureStamp.load(std::memory_order_relaxed);
    if (now != 0)
        return now;
    // Of two threads asking at once, one gives the new stamp and both answer it.
    const std::uint64_t next = given.fetch_add(1, std::memory_order_relaxed) + 1;
    if (detail::g_measureStamp.compare_exchange_strong(now, next, std::memory_order_relaxed))
        return next;
    return now;
}

std::uint64_t fontCacheGeneration() { return detail::g_fontGeneration; }

}  // namespace qvsim
