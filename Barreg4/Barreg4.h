#pragma once
// The package's registration unit: TPrintBarcode on "Data Access", then TQRBarcode on
// "QReport", one class per call.
namespace barcd::Barreg4 {

void Register();

}  // namespace barcd::Barreg4
