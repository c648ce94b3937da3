#include "symbology/Interleaved2Of5.h"

namespace barcd {

// Not drawn yet.
void DrawInterleaved2Of5(std::string, TCanvas&, TBarDrawContext&) {}
void DrawITF14(std::string, TCanvas&, TBarDrawContext&) {}
bool FitInterleavedPair(int, int, TBarDrawContext&) { return false; }
void LoadInterleavedPattern(char, TBarDrawContext&) {}
void DrawInterleavedPair(char, char, TCanvas&, TBarDrawContext&) {}

}  // namespace barcd
