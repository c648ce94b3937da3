#pragma once
// Writes a drawing to PNG, SVG or PDF, chosen by the file's extension.
#include <optional>
#include <string>

#include "cli/Drawing.h"
#include "platform/graphics/OutputFile.h"

namespace barcd::cli {

enum class TOutputFormat { Png, Svg, Pdf };

std::optional<TOutputFormat> FormatOfPath(const std::string& path);
// An SVG document with cairo's process-wide surface numbers replaced by its own, 1, 2, ...
std::string NumberSvgSurfaces(const std::string& svg);
// Why a PNG of the crop area cannot be made, with what to do instead; empty when it can.
std::string PngSizeProblem(const TRect& crop);
// The crop area of the drawing, at its resolution, on a page of the drawing's background
// (a vector page left transparent when it asks so). EDeviceError, naming the file, when it
// cannot be drawn or written; no file is left behind.
void WriteDrawing(const TDrawing& drawing, const std::string& path, TOutputFormat format);
// The same bytes into any sink (memory, for a host that keeps them).
void EncodeDrawing(const TDrawing& drawing, TOutputFormat format, TByteSink& out);

}  // namespace barcd::cli
