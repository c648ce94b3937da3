/*
 * Picks an output format from a path and writes a drawing in it. WriteDrawing opens the output,
 * replays the drawing's recording on an image or vector device, finishes that device and commits.
 * Every failure returns false before the commit, with the reason in error when the caller gave
 * one.
 */
#include "cli/Output.h"

#include <algorithm>
#include <cctype>

#include "platform/graphics/CairoDevice.h"
#include "platform/core/Rounding.h"
#include "platform/graphics/OutputFile.h"

namespace barcd::cli {

std::optional<TOutputFormat> FormatOfPath(const std::string& path) {
    // The last dot of the whole path counts: "a.b.PDF" gives Pdf, while "dir.svg/file" yields
    // "svg/file" and so no format.
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return std::nullopt;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "png") return TOutputFormat::Png;
    if (ext == "svg") return TOutputFormat::Svg;
    if (ext == "pdf") return TOutputFormat::Pdf;
    return std::nullopt;
}

bool WriteDrawing(const TDrawing& d, const std::string& path, TOutputFormat format,
                  std::string* error) {
    const TRect crop = d.Crop;
    const int ppi = d.PixelsPerInch;
    if (format == TOutputFormat::Png) {
        // Refused before the file is made or any memory is touched.
        if (std::string problem = ImageSizeProblem(crop.Width(), crop.Height());
            !problem.empty()) {
            if (error) *error = problem + " (lower --dpi, or write PDF or SVG)";
            return false;
        }
    }
    auto out = TOutputFile::Open(path, error);
    if (!out) return false;
    try {
        // A side too long for an int is held at Int32Max; the bare cast could turn it negative.
        const int width = static_cast<int>(std::min<std::int64_t>(crop.Width(), Int32Max));
        const int height = static_cast<int>(std::min<std::int64_t>(crop.Height(), Int32Max));
        if (format == TOutputFormat::Png) {
            TImageDevice image(width, height, ppi, ppi);
            // The shift puts the crop's top left corner at 0,0: with Left at -10 everything moves
            // 10 to the right.
            d.Recording->ReplayOn(image, -crop.Left, -crop.Top);
            if (!image.SavePng(*out, error)) return false;
        } else {
            auto kind = format == TOutputFormat::Pdf ? TVectorDevice::TFormat::Pdf
                                                     : TVectorDevice::TFormat::Svg;
            TVectorDevice vector(kind, *out, width, height, ppi, ppi);
            d.Recording->ReplayOn(vector, -crop.Left, -crop.Top);
            if (!vector.Finish(error)) {
                // The path is added only when the message lacks it, so it is not named twice.
                if (error && error->find(path) == std::string::npos)
                    *error = "cannot write " + path + ": " + *error;
                return false;
            }
        }
    } catch (const EDeviceError& e) {
        if (error) *error = e.what();
        return false;
    }
    return out->Commit(error);
}

}  // namespace barcd::cli
