#pragma once
#include "platform/core/Api.h"
// The unit's registration routine: TPrintBarcode on the palette page "Additional".
namespace barcd::Barcd4 {

BARCD_API void Register();

}  // namespace barcd::Barcd4
