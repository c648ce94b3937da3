#pragma once
// Writes a drawing to PNG, SVG or PDF, chosen by the file's extension.
#include <optional>
#include <string>

#include "platform/core/Api.h"
#include "platform/graphics/OutputFile.h"
#include "render/Drawing.h"

namespace barcd {

enum class TOutputFormat { Png, Svg, Pdf };

BARCD_API std::optional<TOutputFormat> FormatOfPath(const std::string& path);
// An SVG document with cairo's process-wide surface numbers replaced by its own, 1, 2, ...
BARCD_API std::string NumberSvgSurfaces(const std::string& svg);
// Why a PNG of the crop area cannot be made, with what to do instead; empty when it can.
BARCD_API std::string PngSizeProblem(const TRect& crop);
// The crop area of the drawing, at its resolution, on a page of the drawing's background
// (a vector page left transparent when it asks so). EDeviceError, naming the file, when it
// cannot be drawn or written; no file is left behind.
BARCD_API void WriteDrawing(const TDrawing& drawing, const std::string& path, TOutputFormat format);
// The same bytes into any sink (memory, for a host that keeps them).
BARCD_API void EncodeDrawing(const TDrawing& drawing, TOutputFormat format, TByteSink& out);

}  // namespace barcd
