#include "platform/graphics/Fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/core/Unicode.h"
#include "platform/core/Rounding.h"
#include "platform/graphics/FontsCairo.h"

namespace barcd {

namespace {

// The families text is pinned to, and the stem of their file names in fonts-liberation2.
struct TPinnedFamily {
    std::string_view Family;
    std::string_view FileStem;
};
constexpr std::array<TPinnedFamily, 3> PinnedFamilies = {{
    {"Liberation Sans", "LiberationSans"},
    {"Liberation Serif", "LiberationSerif"},
    {"Liberation Mono", "LiberationMono"},
}};

// Version 2 and later (fonts-liberation2); version 1 has other outlines under the same names.
// Fontconfig gives the version as 16.16 fixed point.
constexpr int MinimumFontVersion = 0x20000;

struct TPinnedFace {
    std::string File;     // the pinned file; empty when it is not installed
    std::string Problem;  // why text does not use the pinned face; empty when it does
    cairo_font_face_t* Face = nullptr;
    // Vertical design metrics of the face: the text cell is WinAscent + WinDescent units high.
    int UnitsPerEm = 2048;
    int WinAscent = 1854;
    int WinDescent = 434;
};

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string StyleName(bool bold, bool italic) {
    if (bold) return italic ? "BoldItalic" : "Bold";
    return italic ? "Italic" : "Regular";
}

std::string_view FileStemOf(const std::string& family) {
    for (const auto& pinned : PinnedFamilies)
        if (pinned.Family == family) return pinned.FileStem;
    return {};
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lists the installed faces of the family and keeps only the pinned file. No substitution
// rules take part, so every machine draws the same face or says that it cannot.
std::string FindPinnedFile(const std::string& family, const std::string& fileName) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FONTVERSION, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::string best;
    int bestVersion = 0;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        int version = 0;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(fonts->fonts[i], FC_FONTVERSION, 0, &version);
        const std::string path = reinterpret_cast<const char*>(file);
        if (BaseName(path) != fileName || version < MinimumFontVersion) continue;
        // Newest first, then the path, so the choice never depends on listing order.
        if (best.empty() || version > bestVersion || (version == bestVersion && path < best)) {
            best = path;
            bestVersion = version;
        }
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return best;
}

// What fontconfig would give instead, for drawing something when the pinned face is missing.
std::string FindSubstituteFile(const std::string& family, bool bold, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
            file = reinterpret_cast<const char*>(value);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// One FreeType library for all faces, with the classic TrueType interpreter: it hints stems
// across as well as up and down, so small digits come out with whole-pixel stems, as on the
// platform's screens. Set here rather than taken from the environment, so it is the same
// everywhere.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) return static_cast<FT_Library>(nullptr);
        FT_UInt interpreter = TT_INTERPRETER_VERSION_35;
        FT_Property_Set(lib, "truetype", "interpreter-version", &interpreter);
        return lib;
    }();
    return library;
}

// Takes the FreeType face into face, for the life of the process.
void TakeFace(TPinnedFace& face, FT_Face ft) {
    face.UnitsPerEm = ft->units_per_EM ? ft->units_per_EM : 2048;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        face.WinAscent = os2->usWinAscent;
        face.WinDescent = os2->usWinDescent;
    } else {
        face.WinAscent = ft->ascender;
        face.WinDescent = -ft->descender;
    }
    // The cache keeps every face for the life of the process, so ft is never released.
    face.Face = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_DEFAULT);
}

// Loads the file into face; false when FreeType cannot read it.
bool LoadFace(TPinnedFace& face, const std::string& file) {
    FT_Library library = Library();
    FT_Face ft = nullptr;
    if (!library || file.empty() || FT_New_Face(library, file.c_str(), 0, &ft) != 0) return false;
    TakeFace(face, ft);
    return true;
}

// Where fonts-liberation2 puts the pinned files on Debian.
constexpr std::string_view PackageFontFolder = "/usr/share/fonts/truetype/liberation2/";

// A configuration the environment chooses is fontconfig's to read, whatever lies where.
bool FontconfigChosenByEnvironment() {
    for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// The pinned file where the package puts it, checked as the fontconfig listing checks it
// (the family, the style, version 2 or later) by FreeType itself: reading the font
// configuration and its cache costs more than the rest of a symbol. False, with nothing
// kept, when the file is not there or not that face; fontconfig is asked then.
bool LoadPackagedFace(TPinnedFace& face, const std::string& family, bool bold, bool italic,
                      const std::string& fileName) {
    if (FontconfigChosenByEnvironment()) return false;
    const std::string path = std::string(PackageFontFolder) + fileName;
    FT_Library library = Library();
    FT_Face ft = nullptr;
    if (!library || FT_New_Face(library, path.c_str(), 0, &ft) != 0) return false;
    const std::string style = bold ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HEAD));
    const bool pinned = ft->family_name != nullptr && family == ft->family_name &&
                        ft->style_name != nullptr && style == ft->style_name && head != nullptr &&
                        head->Font_Revision >= MinimumFontVersion;
    if (!pinned) {
        FT_Done_Face(ft);
        return false;
    }
    face.File = path;
    TakeFace(face, ft);
    return true;
}

class TFontCache {
public:
    // Each thread remembers the faces it asked for: drawing asks for the same face for
    // every piece of text, and the shared table is behind a lock.
    const TPinnedFace& Get(const TFont& font) {
        struct TSeen {
            std::string Name;
            bool Bold;
            bool Italic;
            const TPinnedFace* Face;
        };
        thread_local std::vector<TSeen> seen;
        const bool bold = font.IsBold();
        const bool italic = (font.Style & fsItalic) != 0;
        for (const TSeen& s : seen)
            if (s.Bold == bold && s.Italic == italic && s.Name == font.Name) return *s.Face;
        const TPinnedFace& face = Lookup(font);
        if (seen.size() < 64) seen.push_back({font.Name, bold, italic, &face});
        return face;
    }

private:
    const TPinnedFace& Lookup(const TFont& font) {
        std::string family = PinnedFamily(font.Name);
        const bool bold = font.IsBold();
        const bool italic = (font.Style & fsItalic) != 0;
        std::lock_guard lock(Mutex);
        auto key = std::make_tuple(family, bold, italic);
        auto it = Faces.find(key);
        if (it != Faces.end()) return it->second;

        TPinnedFace face;
        const std::string fileName = std::string(FileStemOf(family)) + "-" +
                                     StyleName(bold, italic) + ".ttf";
        if (!LoadPackagedFace(face, family, bold, italic, fileName)) {
            face.File = FindPinnedFile(family, fileName);
            if (!face.File.empty() && !LoadFace(face, face.File)) face.File.clear();
        }
        if (face.File.empty()) {
            const std::string substitute = FindSubstituteFile(family, bold, italic);
            const bool loaded = LoadFace(face, substitute);
            if (!loaded) {
                face.Face = cairo_toy_font_face_create(
                    "sans-serif", italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                    bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
            }
            face.Problem = "the font " + fileName + " (" + family + " " +
                           StyleName(bold, italic) +
                           ", version 2 or later, from fonts-liberation2) is not installed; "
                           "text is drawn in " +
                           (loaded ? substitute : std::string("a fallback face"));
        }
        return Faces.emplace(key, face).first->second;
    }

    std::mutex Mutex;
    std::map<std::tuple<std::string, bool, bool>, TPinnedFace> Faces;
};

TFontCache& Cache() {
    static TFontCache cache;
    return cache;
}

TFontMetrics MetricsFor(const TFont& font, const TPinnedFace& face) {
    // In floating point throughout: a height near the top of the range must not overflow.
    const double cellUnits = face.WinAscent + face.WinDescent;
    const double height = font.Height;
    TFontMetrics m;
    if (font.Height > 0) {
        m.CellHeight = font.Height;
        m.EmPixels = height * face.UnitsPerEm / cellUnits;
    } else {
        m.EmPixels = font.Height < 0 ? -height : 11;
        m.CellHeight = RoundToInt(m.EmPixels * cellUnits / face.UnitsPerEm);
    }
    m.Ascent = RoundToInt(static_cast<double>(m.CellHeight) * face.WinAscent / cellUnits);
    return m;
}

TSize MeasureWithCairo(const TCairoFont& resolved, std::string_view utf8);

}  // namespace

std::string PinnedFamily(std::string_view requestedName) {
    std::string name = Lower(requestedName);
    if (name == "liberation serif" || name == "serif") return "Liberation Serif";
    if (name == "liberation mono" || name == "mono" || name == "monospace")
        return "Liberation Mono";
    // Every other name, the components' own "Ariel" among them, draws in the sans face.
    return "Liberation Sans";
}

std::string ResolvedFontFile(const TFont& font) { return Cache().Get(font).File; }

std::string FontProblem(const TFont& font) { return Cache().Get(font).Problem; }

TFontMetrics GetFontMetrics(const TFont& font) { return MetricsFor(font, Cache().Get(font)); }

TCairoFont ResolveCairoFont(const TFont& font) {
    const TPinnedFace& face = Cache().Get(font);
    return {face.Face, MetricsFor(font, face)};
}

cairo_font_options_t* ImageFontOptions() {
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_subpixel_order(o, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
        return o;
    }();
    return options;
}

TSize MeasureText(const TFont& font, std::string_view utf8) {
    TCairoFont resolved = ResolveCairoFont(font);
    // Measured once per face, size and text on each thread: Cairo's table of sized fonts is
    // one for the process, behind a lock, and symbols measure the same digits again and again.
    thread_local std::unordered_map<std::string, TSize> measured;
    std::string key = SizedTextKey(resolved, utf8);
    if (auto it = measured.find(key); it != measured.end()) return it->second;
    if (measured.size() >= 4096) measured.clear();
    const TSize size = MeasureWithCairo(resolved, utf8);
    measured.emplace(std::move(key), size);
    return size;
}

std::optional<char32_t> MissingGlyph(const TFont& font, std::string_view utf8) {
    // No face to open for no text: a symbol without a caption asks too.
    if (utf8.empty()) return std::nullopt;
    const TCairoFont resolved = ResolveCairoFont(font);
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&size, 12, 12);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* scaled =
        cairo_scaled_font_create(resolved.Face, &size, &identity, ImageFontOptions());
    std::optional<char32_t> missing;
    // The face is Cairo's to lock: FreeType faces are not to be used from two threads at once.
    if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled)) {
        for (std::size_t i = 0; i < utf8.size() && !missing;) {
            const TUtf8Char c = NextUtf8(utf8, i);
            i += c.Length;
            const char32_t code = c.Valid ? c.Code : ReplacementCharacter;
            if (code < 0x20 || (code >= 0x7F && code < 0xA0)) continue;
            if (FT_Get_Char_Index(face, code) == 0) missing = code;
        }
        cairo_ft_scaled_font_unlock_face(scaled);
    }
    cairo_scaled_font_destroy(scaled);
    return missing;
}

namespace {

TSize MeasureWithCairo(const TCairoFont& resolved, std::string_view text) {
    // Text larger than glyphs are set is measured at the largest size and scaled up.
    const double em = resolved.Metrics.EmPixels;
    if (!(em > 0)) return {0, resolved.Metrics.CellHeight};
    const double measuredAt = std::min(em, MaxFontPixels);
    cairo_matrix_t fontMatrix;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&fontMatrix, measuredAt, measuredAt);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* scaled =
        cairo_scaled_font_create(resolved.Face, &fontMatrix, &identity, ImageFontOptions());
    const std::string utf8 = ValidUtf8(text);
    cairo_text_extents_t extents;
    cairo_scaled_font_text_extents(scaled, utf8.c_str(), &extents);
    cairo_scaled_font_destroy(scaled);
    return {RoundToInt(extents.x_advance * (em / measuredAt)), resolved.Metrics.CellHeight};
}

}  // namespace

}  // namespace barcd
