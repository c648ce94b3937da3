#pragma once
// The unit's registration routine: TQRBarcode on the palette page "QReport".
namespace barcd::Barqr4 {

void Register();

}  // namespace barcd::Barqr4
