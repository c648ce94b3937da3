#pragma once
// What a print queue says it is and takes, asked once when it is chosen: resolutions, media
// with their margins, document formats, colour modes, raster types and copies.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Api.h"

namespace barcd {

// A print queue that cannot be reached, asked, or given a job, or a choice it does not
// support; the message names the printer and, where the printer answered, its IPP status.
class BARCD_API EPrinterError : public EError {
public:
    explicit EPrinterError(std::string_view message) : EError(TErrorKind::Device, message) {}
};

struct BARCD_API TPrinterResolution {
    int X = 0;  // dots per inch across
    int Y = 0;  // and down
    std::string Text() const;  // "600dpi", "300x600dpi"
    friend bool operator==(const TPrinterResolution&, const TPrinterResolution&) = default;
};

// A media size as IPP gives it: lengths in hundredths of a millimetre, the margins being the
// edges the printer cannot print on.
struct BARCD_API TPrinterMedia {
    std::string Name;  // its PWG name: "iso_a4_210x297mm", "na_index-4x6_4x6in"
    int Width = 0;
    int Length = 0;
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;
    double WidthInches() const { return Width / 2540.0; }
    double LengthInches() const { return Length / 2540.0; }
    std::string SizeText() const;  // "210 x 297 mm"
};

// How a job goes to the printer.
enum class TDocumentFormat { Pdf, PwgRaster };

struct BARCD_API TPrinterCapabilities {
    std::string Uri;  // the printer's own address
    std::string Name;
    std::string Info;
    std::string Location;
    std::string MakeAndModel;
    std::string State;  // "idle", "processing", "stopped"
    std::vector<std::string> StateReasons;
    bool AcceptingJobs = true;

    std::vector<TPrinterResolution> Resolutions;  // printer-resolution-supported
    TPrinterResolution DefaultResolution;         // zero when it names none
    std::vector<TPrinterMedia> Media;
    std::string DefaultMedia;
    std::vector<std::string> DocumentFormats;
    std::vector<std::string> ColorModes;
    std::string DefaultColorMode;
    std::vector<std::string> RasterTypes;                // "black_1", "sgray_8", ...
    std::vector<TPrinterResolution> RasterResolutions;  // of PWG raster documents
    int CopiesMin = 1;
    int CopiesMax = 1;

    bool Takes(std::string_view format) const;
    // PDF when the printer takes it, else PWG raster; EPrinterError naming what it takes.
    TDocumentFormat Format() const;
    // The raster type a PWG raster job is sent in: "black_1" or, failing that, "sgray_8";
    // EPrinterError naming the types it has.
    std::string RasterType() const;
    // The resolutions a job in that format may be printed at (all of them when the printer
    // names none: empty).
    const std::vector<TPrinterResolution>& ResolutionsFor(TDocumentFormat format) const;
    // The resolution a job in that format is printed at unless another is chosen.
    TPrinterResolution DefaultResolutionFor(TDocumentFormat format) const;

    // A media by its PWG name, or by a common one ("A4", "letter", "4x6"), in any case;
    // null when the printer has none of that name or size.
    const TPrinterMedia* FindMedia(std::string_view name) const;
    // The media of that size (millimetres, to half a millimetre), null when there is none.
    const TPrinterMedia* MediaOfSize(double widthMM, double lengthMM) const;
    const TPrinterMedia* DefaultMediaSize() const;
    std::string MediaNames() const;  // "iso_a4_210x297mm, na_letter_8.5x11in"
};

// Hundredths of a millimetre as millimetres: "6.35", "210".
BARCD_API std::string Millimetres(int hundredths);

// "a, b, c": a list as messages name it.
BARCD_API std::string JoinNames(const std::vector<std::string>& names);
BARCD_API std::string ResolutionNames(const std::vector<TPrinterResolution>& resolutions);

}  // namespace barcd
