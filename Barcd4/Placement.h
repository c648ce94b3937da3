#pragma once
// Moving and resizing a TPrintBarcode with the mouse: the overlay a drag draws its rubber band
// on. The handlers themselves are TPrintBarcode's (Placement.cpp).
#include "platform/controls/Controls.h"
#include "platform/core/Api.h"

namespace barcd::Barcd4 {

// The unit's variable, exported by the package under the unit's name: the overlay of the drag
// in progress, one for all TPrintBarcode controls, a paint box over the whole of the dragged
// control's parent, made by MouseDown and freed by MouseUp. It is nullptr whenever no
// overlay exists (it forgets itself when freed, by whoever frees it).
BARCD_API extern TPaintBox* TempPaintBox;

}  // namespace barcd::Barcd4
