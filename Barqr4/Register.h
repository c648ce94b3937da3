#pragma once
#include "platform/core/Api.h"
// The unit's registration routine, TQRBarcode on the palette page "QReport", and its variable.
namespace barcd {
class TPaintBox;
}

namespace barcd::Barqr4 {

BARCD_API void Register();

// The unit's own overlay variable, exported by the package under the unit's name as Barcd4's
// is. The report element is not placed with the mouse, so nothing sets it: it stays nullptr.
BARCD_API extern TPaintBox* TempPaintBox;

}  // namespace barcd::Barqr4
