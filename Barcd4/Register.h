#pragma once
// The unit's registration routine: TPrintBarcode on the palette page "Additional".
namespace barcd::Barcd4 {

void Register();

}  // namespace barcd::Barcd4
