#include "cli/Output.h"

#include <algorithm>
#include <cctype>

#include "platform/graphics/CairoDevice.h"
#include "platform/graphics/OutputFile.h"

namespace barcd::cli {

std::optional<TOutputFormat> FormatOfPath(const std::string& path) {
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
    TAtomicOutput out(path);
    if (format == TOutputFormat::Png) {
        constexpr int MaxSide = 32767;  // the largest image surface there is
        if (crop.Width() > MaxSide || crop.Height() > MaxSide) {
            if (error)
                *error = "the picture would be " + std::to_string(crop.Width()) + " x " +
                         std::to_string(crop.Height()) + " pixels; a PNG file here holds at most " +
                         std::to_string(MaxSide) + " each way (lower --dpi, or write PDF or SVG)";
            return false;
        }
        TImageDevice image(crop.Width(), crop.Height(), ppi, ppi);
        d.Recording->ReplayOn(image, -crop.Left, -crop.Top);
        if (!image.SavePng(out.TempPath(), error)) return false;
    } else {
        auto kind = format == TOutputFormat::Pdf ? TVectorDevice::TFormat::Pdf
                                                 : TVectorDevice::TFormat::Svg;
        TVectorDevice vector(kind, out.TempPath(), crop.Width(), crop.Height(), ppi, ppi);
        d.Recording->ReplayOn(vector, -crop.Left, -crop.Top);
        if (!vector.Finish(error)) {
            if (error) *error = "cannot write " + path + ": " + *error;
            return false;
        }
    }
    return out.Commit(error);
}

}  // namespace barcd::cli
