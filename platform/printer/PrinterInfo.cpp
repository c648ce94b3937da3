/*
 * Picks from a printer's reported lists what a job is sent as: document format, raster type,
 * resolution and media. Formats and raster types are tried in a fixed order of preference and end
 * in EPrinterError when none fits; media lookups give null instead. A media is looked for by name
 * first and then by size, and the pointer returned goes into the Media vector, so it holds only
 * while that vector is unchanged. The functions at the end write lengths and lists the way the
 * error messages show them.
 */
#include "platform/printer/PrinterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <cups/cups.h>

#include "platform/core/SameText.h"

namespace barcd {

namespace {

// Media sizes the same to this much (hundredths of a millimetre) are one size.
constexpr int SizeTolerance = 50;

// A PWG name is class_name_dimensions ("na_index-4x6_4x6in"); people say the name ("A4",
// "letter") or the dimensions ("4x6", "210x297mm").
bool NamedAs(const std::string& pwg, std::string_view name) {
    // For "na_index-4x6_4x6in" the underscores at 2 and 12 give the middle "index-4x6" and the
    // size "4x6in", so the whole name, either part, or "4x6" matches.
    if (SameText(pwg, name)) return true;
    const std::size_t first = pwg.find('_');
    const std::size_t last = pwg.rfind('_');
    // Without two separate underscores there is no middle part, and the length last - first - 1
    // would wrap around below zero.
    if (first == std::string::npos || last == first) return false;
    const std::string_view full(pwg);
    const std::string_view middle = full.substr(first + 1, last - first - 1);
    std::string_view size = full.substr(last + 1);
    if (SameText(middle, name) || SameText(size, name)) return true;
    if (size.size() > 2) size.remove_suffix(2);  // "in", "mm"
    return SameText(size, name);
}

}  // namespace

std::string TPrinterResolution::Text() const {
    return X == Y ? std::to_string(X) + "dpi" : std::to_string(X) + "x" + std::to_string(Y) + "dpi";
}

std::string TPrinterMedia::SizeText() const {
    return Millimetres(Width) + " x " + Millimetres(Length) + " mm";
}

bool TPrinterCapabilities::Takes(std::string_view format) const {
    return std::any_of(DocumentFormats.begin(), DocumentFormats.end(),
                       [&](const std::string& f) { return SameText(f, format); });
}

TDocumentFormat TPrinterCapabilities::Format() const {
    if (Takes("application/pdf")) return TDocumentFormat::Pdf;
    if (Takes("image/pwg-raster")) return TDocumentFormat::PwgRaster;
    throw EPrinterError("the printer " + Uri + " takes neither PDF nor PWG raster (it takes " +
                        (DocumentFormats.empty() ? std::string("no format it names")
                                                 : JoinNames(DocumentFormats)) +
                        ")");
}

// The types are tried in the order written, so black_1 wins wherever the printer lists it. They
// are compared exactly, unlike the formats in Takes.
std::string TPrinterCapabilities::RasterType() const {
    for (const char* type : {"black_1", "sgray_8"})
        if (std::find(RasterTypes.begin(), RasterTypes.end(), type) != RasterTypes.end())
            return type;
    throw EPrinterError("the printer " + Uri +
                        " takes PWG raster neither as black_1 nor as sgray_8 (it takes " +
                        (RasterTypes.empty() ? std::string("no raster type it names")
                                             : JoinNames(RasterTypes)) +
                        ")");
}

const std::vector<TPrinterResolution>& TPrinterCapabilities::ResolutionsFor(
    TDocumentFormat format) const {
    // The raster list counts only when the printer gave one; otherwise raster jobs use the general
    // list too.
    if (format == TDocumentFormat::PwgRaster && !RasterResolutions.empty())
        return RasterResolutions;
    return Resolutions;
}

TPrinterResolution TPrinterCapabilities::DefaultResolutionFor(TDocumentFormat format) const {
    const std::vector<TPrinterResolution>& choices = ResolutionsFor(format);
    // The printer's default may not be allowed for this format: with a default of 600dpi and
    // raster resolutions of 300dpi alone, a raster job gets 300dpi. An X of zero means that no
    // default was named.
    if (DefaultResolution.X > 0 &&
        (choices.empty() ||
         std::find(choices.begin(), choices.end(), DefaultResolution) != choices.end()))
        return DefaultResolution;
    if (!choices.empty()) return choices.front();
    return {600, 600};  // a printer that names none takes what it is sent
}

// Full names are tried over the whole list before parts of names, so an earlier media that matches
// only in part cannot hide an exact one.
const TPrinterMedia* TPrinterCapabilities::FindMedia(std::string_view name) const {
    for (const TPrinterMedia& m : Media)
        if (SameText(m.Name, name)) return &m;
    for (const TPrinterMedia& m : Media)
        if (NamedAs(m.Name, name)) return &m;
    // A size libcups knows by a name of its own ("100x150mm", "Legal").
    if (const pwg_media_t* known = pwgMediaForPPD(std::string(name).c_str()))
        return MediaOfSize(known->width / 100.0, known->length / 100.0);
    return nullptr;
}

const TPrinterMedia* TPrinterCapabilities::MediaOfSize(double widthMM, double lengthMM) const {
    // Width and length must each be within 50 hundredths, so 4x6 in (10160 x 15240) is not taken
    // for 100 x 150 mm (10000 x 15000), nor is a size turned on its side. The first that fits
    // wins.
    for (const TPrinterMedia& m : Media)
        if (std::fabs(m.Width - widthMM * 100) <= SizeTolerance &&
            std::fabs(m.Length - lengthMM * 100) <= SizeTolerance)
            return &m;
    return nullptr;
}

const TPrinterMedia* TPrinterCapabilities::DefaultMediaSize() const {
    for (const TPrinterMedia& m : Media)
        if (m.Name == DefaultMedia) return &m;
    return Media.empty() ? nullptr : &Media.front();
}

std::string TPrinterCapabilities::MediaNames() const {
    std::vector<std::string> names;
    for (const TPrinterMedia& m : Media) names.push_back(m.Name);
    return names.empty() ? std::string("no media it names") : JoinNames(names);
}

std::string Millimetres(int hundredths) {
    char text[32];
    // Two decimals are written and then trimmed: 635 gives "6.35", and 21000 gives "210.00", then
    // "210." and "210". The point stops the loop before it reaches the zeros of the whole number.
    std::snprintf(text, sizeof text, "%.2f", hundredths / 100.0);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

std::string ResolutionNames(const std::vector<TPrinterResolution>& resolutions) {
    std::vector<std::string> names;
    for (const TPrinterResolution& r : resolutions) names.push_back(r.Text());
    return JoinNames(names);
}

}  // namespace barcd
