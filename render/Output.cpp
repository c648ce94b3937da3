#include "render/Output.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/graphics/ImageDevice.h"
#include "platform/graphics/SvgDevice.h"
#include "platform/graphics/VectorDevice.h"
#include "platform/core/Rounding.h"
#include "platform/graphics/OutputFile.h"

namespace barcd {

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

std::string NumberSvgSurfaces(const std::string& svg) {
    // Cairo names an SVG's groups after surfaces counted across the whole process, so the
    // same drawing would differ by what was drawn before it (and on which thread). Names
    // are given anew in order of appearance, ids and references (#surfaceN) alike.
    static const std::string Name = "surface";
    std::map<std::string, std::string> renamed;
    std::string out;
    out.reserve(svg.size());
    std::size_t at = 0;
    for (std::size_t hit = svg.find(Name); hit != std::string::npos; hit = svg.find(Name, at)) {
        std::size_t end = hit + Name.size();
        while (end < svg.size() && std::isdigit(static_cast<unsigned char>(svg[end]))) ++end;
        const bool named = end > hit + Name.size() &&
                           ((hit >= 4 && svg.compare(hit - 4, 4, "id=\"") == 0) ||
                            (hit >= 1 && svg[hit - 1] == '#'));
        if (!named) {
            out.append(svg, at, end - at);
            at = end;
            continue;
        }
        out.append(svg, at, hit + Name.size() - at);
        const std::string number = svg.substr(hit + Name.size(), end - hit - Name.size());
        auto [it, fresh] = renamed.emplace(number, std::to_string(renamed.size() + 1));
        out += it->second;
        at = end;
    }
    out.append(svg, at, std::string::npos);
    return out;
}

std::string PngSizeProblem(const TRect& crop) {
    std::string problem = ImageSizeProblem(crop.Width(), crop.Height());
    return problem.empty() ? problem : problem + " (lower --dpi, or write PDF or SVG)";
}

namespace {

// A vector page starts in the drawing's background colour unless it is to stay transparent.
void PaintPage(const TDrawing& d, TCanvasDevice& device, int width, int height) {
    if (!d.FillBackground) return;
    const TRect page{0, 0, width, height};
    TPen pen;
    pen.Color = d.Background;
    TBrush brush;
    brush.Color = d.Background;
    device.Rectangle(page, pen, brush, page);
}

void EncodeInto(const TDrawing& d, TOutputFormat format, TByteSink& out) {
    const TRect crop = d.Crop;
    const int ppi = d.PixelsPerInch;
    const int width = static_cast<int>(std::min<std::int64_t>(crop.Width(), Int32Max));
    const int height = static_cast<int>(std::min<std::int64_t>(crop.Height(), Int32Max));
    if (format == TOutputFormat::Png) {
        // PNG files are opaque: the image starts in the page's colour. A symbol has few
        // colours: a byte a pixel holds them, and bilevel digits keep it to two, as print.
        TImageDevice image(width, height, ppi, ppi, d.Background,
                           TImageDevice::TPixelFormat::Indexed,
                           TImageDevice::TTextRendering::Bilevel);
        d.Recording->ReplayOn(image, -crop.Left, -crop.Top);
        image.SavePng(out);
        return;
    }
    if (format == TOutputFormat::Svg && !d.SvgOutlines) {
        TSvgDevice svg(out, width, height, ppi, ppi);
        PaintPage(d, svg, width, height);
        d.Recording->ReplayOn(svg, -crop.Left, -crop.Top);
        svg.Finish();
        return;
    }
    const bool svg = format == TOutputFormat::Svg;
    auto kind = svg ? TVectorDevice::TFormat::Svg : TVectorDevice::TFormat::Pdf;
    // SVG goes through memory, where its ids are made the document's own.
    TMemorySink memory;
    TByteSink& sink = svg ? static_cast<TByteSink&>(memory) : out;
    TVectorDevice vector(kind, sink, width, height, ppi, ppi);
    PaintPage(d, vector, width, height);
    d.Recording->ReplayOn(vector, -crop.Left, -crop.Top);
    vector.Finish();
    if (svg) {
        const std::string text =
            NumberSvgSurfaces(std::string(memory.Bytes.begin(), memory.Bytes.end()));
        out.Write(text.data(), text.size());
    }
}

void RefuseLargePng(const TDrawing& d, TOutputFormat format) {
    if (format != TOutputFormat::Png) return;
    if (std::string problem = PngSizeProblem(d.Crop); !problem.empty()) throw EDeviceError(problem);
}

}  // namespace

void EncodeDrawing(const TDrawing& d, TOutputFormat format, TByteSink& out) {
    RefuseLargePng(d, format);
    EncodeInto(d, format, out);
}

void WriteDrawing(const TDrawing& d, const std::string& path, TOutputFormat format) {
    // Refused before the file is made or any memory is touched.
    RefuseLargePng(d, format);
    auto out = TOutputFile::Open(path);
    try {
        EncodeInto(d, format, *out);
    } catch (const EDeviceError& e) {
        // What the file's own writes say names it already.
        const std::string why = e.what();
        if (why.find(path) != std::string::npos) throw;
        throw EDeviceError("cannot write " + path + ": " + why);
    }
    out->Commit();
}

}  // namespace barcd
