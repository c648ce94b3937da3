#include "platform/graphics/Fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/core/Latin1.h"
#include "platform/graphics/FontsCairo.h"

namespace barcd {

namespace {

struct TPinnedFace {
    std::string File;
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

void ReadDesignMetrics(TPinnedFace& face) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) return;
    FT_Face ft;
    if (FT_New_Face(library, face.File.c_str(), 0, &ft) == 0) {
        face.UnitsPerEm = ft->units_per_EM ? ft->units_per_EM : 2048;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            face.WinAscent = os2->usWinAscent;
            face.WinDescent = os2->usWinDescent;
        } else {
            face.WinAscent = ft->ascender;
            face.WinDescent = -ft->descender;
        }
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(library);
}

// Asks fontconfig for the pinned family and accepts only that family, so a missing font
// package shows up instead of silently drawing another face.
std::string FindFaceFile(const std::string& family, bool bold, bool italic, bool* exact) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    *exact = false;
    if (match) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
            file = reinterpret_cast<const char*>(value);
        if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
            *exact = Lower(reinterpret_cast<const char*>(value)) == Lower(family);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

class TFontCache {
public:
    const TPinnedFace& Get(const TFont& font) {
        std::string family = PinnedFamily(font.Name);
        bool bold = font.IsBold();
        bool italic = (font.Style & fsItalic) != 0;
        std::lock_guard lock(Mutex);
        auto key = std::make_tuple(family, bold, italic);
        auto it = Faces.find(key);
        if (it != Faces.end()) return it->second;
        TPinnedFace face;
        bool exact = false;
        face.File = FindFaceFile(family, bold, italic, &exact);
        if (!exact && !Warned) {
            Warned = true;
            std::fprintf(stderr, "barcd: the font \"%s\" is not installed; text uses %s\n",
                         family.c_str(), face.File.empty() ? "no font" : face.File.c_str());
        }
        if (!face.File.empty()) {
            ReadDesignMetrics(face);
            FcPattern* p = FcPatternCreate();
            FcPatternAddString(p, FC_FILE, reinterpret_cast<const FcChar8*>(face.File.c_str()));
            FcPatternAddInteger(p, FC_INDEX, 0);
            face.Face = cairo_ft_font_face_create_for_pattern(p);
            FcPatternDestroy(p);
        } else {
            face.Face = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                                   bold ? CAIRO_FONT_WEIGHT_BOLD
                                                        : CAIRO_FONT_WEIGHT_NORMAL);
        }
        if (!exact) face.File.clear();
        return Faces.emplace(key, face).first->second;
    }

private:
    std::mutex Mutex;
    std::map<std::tuple<std::string, bool, bool>, TPinnedFace> Faces;
    bool Warned = false;
};

TFontCache& Cache() {
    static TFontCache cache;
    return cache;
}

TFontMetrics MetricsFor(const TFont& font, const TPinnedFace& face) {
    const double cellUnits = face.WinAscent + face.WinDescent;
    TFontMetrics m;
    if (font.Height > 0) {
        m.CellHeight = font.Height;
        m.EmPixels = font.Height * face.UnitsPerEm / cellUnits;
    } else {
        m.EmPixels = font.Height < 0 ? -font.Height : 11;
        m.CellHeight = static_cast<int>(std::lround(m.EmPixels * cellUnits / face.UnitsPerEm));
    }
    m.Ascent = static_cast<int>(std::lround(m.CellHeight * face.WinAscent / cellUnits));
    return m;
}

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

TFontMetrics GetFontMetrics(const TFont& font) { return MetricsFor(font, Cache().Get(font)); }

TCairoFont ResolveCairoFont(const TFont& font) {
    const TPinnedFace& face = Cache().Get(font);
    return {face.Face, MetricsFor(font, face)};
}

cairo_font_options_t* ImageFontOptions() {
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
        return o;
    }();
    return options;
}

TSize MeasureText(const TFont& font, std::string_view latin1) {
    TCairoFont resolved = ResolveCairoFont(font);
    cairo_matrix_t fontMatrix;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&fontMatrix, resolved.Metrics.EmPixels, resolved.Metrics.EmPixels);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* scaled =
        cairo_scaled_font_create(resolved.Face, &fontMatrix, &identity, ImageFontOptions());
    std::string utf8 = Latin1ToUtf8(latin1);
    cairo_text_extents_t extents;
    cairo_scaled_font_text_extents(scaled, utf8.c_str(), &extents);
    cairo_scaled_font_destroy(scaled);
    return {static_cast<int>(std::lround(extents.x_advance)), resolved.Metrics.CellHeight};
}

}  // namespace barcd
