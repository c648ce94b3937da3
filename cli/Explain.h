#pragma once
// The JSON account of a drawing that `barcd explain` prints.
#include <string>

#include "Barcd4/PrintBarcode.h"
#include "render/Drawing.h"
#include "render/Preflight.h"

namespace barcd::cli {

// What the components drew, whatever the verdict, which is a field of its own.
std::string ExplainJson(const TPrintBarcode& bc, const TDrawing& drawing, const TVerdict& verdict);

}  // namespace barcd::cli
