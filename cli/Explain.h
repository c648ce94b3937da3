#pragma once
// The JSON account of a drawing that `barcd explain` prints.
#include <string>

#include "Barcd4/PrintBarcode.h"
#include "cli/Drawing.h"

namespace barcd::cli {

std::string ExplainJson(const TPrintBarcode& bc, const TDrawing& drawing);

}  // namespace barcd::cli
