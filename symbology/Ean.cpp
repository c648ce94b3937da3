#include "symbology/Ean.h"

namespace barcd {

// Not drawn yet.
void DrawEAN(std::string, TCanvas&, TBarDrawContext&) {}

}  // namespace barcd
