#pragma once
#include "platform/core/Api.h"
// The report classes files can create by name.
namespace barcd {

// TQuickRep, TQRBand, TQRLabel, TQRDBText and TQRSysData; registering again does nothing.
BARCD_API void RegisterReportClasses();

}  // namespace barcd
