#pragma once
#include "platform/core/Api.h"
// The package's registration unit: TPrintBarcode on "Data Access", then TQRBarcode on
// "QReport", one class per call.
namespace barcd::Barreg4 {

BARCD_API void Register();

}  // namespace barcd::Barreg4
