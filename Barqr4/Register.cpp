/*
 * Hands the report element's class description to the palette and defines the unit's overlay
 * pointer.
 */
#include "Barqr4/Register.h"

#include "Barqr4/QRBarcode.h"
#include "platform/controls/Palette.h"

namespace barcd::Barqr4 {

TPaintBox* TempPaintBox = nullptr;

void Register() { RegisterComponents("QReport", {&TQRBarcode::ClassInfo()}); }

}  // namespace barcd::Barqr4
