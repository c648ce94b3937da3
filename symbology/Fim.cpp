#include "symbology/Fim.h"

namespace barcd {

// Not drawn yet.
void DrawFIM(const std::string&, TCanvas&, TBarDrawContext&) {}

}  // namespace barcd
