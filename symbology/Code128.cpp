#include "symbology/Code128.h"

namespace barcd {

// Not drawn yet.
void DrawCode128(const std::string&, TCanvas&, bool, TBarDrawContext&) {}

}  // namespace barcd
