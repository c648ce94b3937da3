/*
 * Puts the package's two component classes on the palette, each passed as its ClassInfo() address,
 * not an object.
 */
#include "Barreg4/Barreg4.h"

#include "Barcd4/PrintBarcode.h"
#include "Barqr4/QRBarcode.h"
#include "platform/controls/Palette.h"

namespace barcd::Barreg4 {

void Register() {
    RegisterComponents("Data Access", {&TPrintBarcode::ClassInfo()});
    RegisterComponents("QReport", {&TQRBarcode::ClassInfo()});
}

}  // namespace barcd::Barreg4
