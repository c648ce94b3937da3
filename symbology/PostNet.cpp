#include "symbology/PostNet.h"

namespace barcd {

// Not drawn yet.
void DrawPostNet(std::string, TCanvas&, int, TBarDrawContext&) {}

}  // namespace barcd
